// Resource and control identifiers shared by the program's code and its
// resource script.
#pragma once

#define IDI_SAVER 160

#define IDC_RENDERER_LABEL 116
#define IDC_RENDERER_COMBO 137
#define IDC_SETTINGS_OK 102
#define IDC_SETTINGS_CLOSE 103
#define IDC_WEB_SITE 107
