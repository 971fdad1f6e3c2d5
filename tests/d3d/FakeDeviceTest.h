// Fixture for the Direct3D picture tests against the recording fakes: a fake
// DirectDraw object, device and 800 x 600 x 32 back buffer handed to the
// picture class, and a temporary folder for picture files. The class statics
// are put back to their start values after every test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "D3DTestPictures.h"
#include "FakeDirect3D.h"
#include "KGraphicD3D.h"

class FakeDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(KGraphicD3D::instances.empty()) << "a picture of an earlier test is alive";
        backBuffer.reset(new picfake::FakeSurface(Describe(800, 600, 32)));
        KGraphicD3D::SetTexelOffsets(0.0f, 0.0f, -0.5f, -0.5f);
        KGraphicD3D::SetDevice(&directDraw, &device, backBuffer.get(), 800, 600, 32);
        device.Forget();
    }
    void TearDown() override {
        KGraphicD3D::SetDevice(nullptr, nullptr, nullptr, 0, 0, 0);
        KGraphicD3D::SetTexelOffsets(0.0f, 0.0f, -0.5f, -0.5f);
    }

    // A surface description of that size and an RGB depth of 16 (5-6-5) or 32.
    static DDSURFACEDESC2 Describe(int width, int height, int bits) {
        DDSURFACEDESC2 desc;
        memset(&desc, 0, sizeof desc);
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = static_cast<DWORD>(width);
        desc.dwHeight = static_cast<DWORD>(height);
        DDPIXELFORMAT &pf = desc.ddpfPixelFormat;
        pf.dwSize = sizeof pf;
        pf.dwFlags = DDPF_RGB;
        pf.dwRGBBitCount = static_cast<DWORD>(bits);
        if (bits == 16) {
            pf.dwRBitMask = 0xF800;
            pf.dwGBitMask = 0x07E0;
            pf.dwBBitMask = 0x001F;
        } else {
            pf.dwRBitMask = 0x00FF0000;
            pf.dwGBitMask = 0x0000FF00;
            pf.dwBBitMask = 0x000000FF;
        }
        return desc;
    }

    // Writes a picture file into the temporary folder; returns its path.
    std::string Write(const std::string &name, int format, const d3dtest::Pixels &pixels,
                      bool withAlpha) {
        const std::string path = folder.Path(name);
        EXPECT_TRUE(d3dtest::WritePicture(path, format, pixels, withAlpha)) << path;
        return path;
    }

    // The fake behind a picture's surface.
    static picfake::FakeSurface *FakeOf(const d3dtest::Probe &picture) {
        return static_cast<picfake::FakeSurface *>(picture.surface);
    }

    picfake::FakeDirectDraw directDraw;
    picfake::FakeDevice device;
    std::unique_ptr<picfake::FakeSurface> backBuffer;
    d3dtest::TempFolder folder;
};
