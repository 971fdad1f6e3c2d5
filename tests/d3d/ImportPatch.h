// Puts another address into the program's own import table for one function
// of a DLL while the object lives, so a test can watch the platform calls
// that the engine, linked into the test program, makes.
#pragma once

#include <windows.h>

#include <cstring>

// Walks the import descriptors of the running executable to the named function and swaps the
// address in its slot. The constructor keeps the old address, which a replacement can call through
// Original, and the destructor puts it back. Only calls that go through the executable's own table
// are diverted. If nothing matches, the object stays inert, so check Installed first.
class ImportPatch {
public:
    ImportPatch(const char *dll, const char *function, void *replacement) {
        BYTE *base = reinterpret_cast<BYTE *>(GetModuleHandleA(nullptr));
        const IMAGE_NT_HEADERS *headers = reinterpret_cast<const IMAGE_NT_HEADERS *>(
            base + reinterpret_cast<const IMAGE_DOS_HEADER *>(base)->e_lfanew);
        const IMAGE_DATA_DIRECTORY &imports =
            headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (const IMAGE_IMPORT_DESCRIPTOR *module =
                 reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
             module->Name != 0; ++module) {
            // Windows treats DLL names without regard to case; function names below must match
            // exactly.
            if (_stricmp(reinterpret_cast<const char *>(base + module->Name), dll) != 0)
                continue;
            const DWORD namesAt =
                module->OriginalFirstThunk ? module->OriginalFirstThunk : module->FirstThunk;
            const IMAGE_THUNK_DATA *names =
                reinterpret_cast<const IMAGE_THUNK_DATA *>(base + namesAt);
            IMAGE_THUNK_DATA *slots =
                reinterpret_cast<IMAGE_THUNK_DATA *>(base + module->FirstThunk);
            // Both tables run in parallel: entry n names the function whose address is in slot n.
            for (; names->u1.AddressOfData != 0; ++names, ++slots) {
                // Imports by ordinal carry no name to compare.
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                    continue;
                const IMAGE_IMPORT_BY_NAME *byName =
                    reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
                if (strcmp(reinterpret_cast<const char *>(byName->Name), function) != 0)
                    continue;
                slot_ = reinterpret_cast<void **>(&slots->u1.Function);
                original_ = *slot_;
                Write(replacement);
                return;
            }
        }
    }
    ~ImportPatch() {
        if (slot_)
            Write(original_);
    }
    bool Installed() const { return slot_ != nullptr; }
    // The address the table held before.
    void *Original() const { return original_; }

private:
    void Write(void *value) {
        DWORD protection = 0;
        // The page holding the table may be read-only, so it is opened for this one store.
        VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &protection);
        *slot_ = value;
        // VirtualProtect fails without a place for the old protection, hence the reused variable.
        VirtualProtect(slot_, sizeof *slot_, protection, &protection);
    }

    void **slot_ = nullptr;
    void *original_ = nullptr;

    ImportPatch(const ImportPatch &) = delete;
    ImportPatch &operator=(const ImportPatch &) = delete;
};
