// Resource and control ids, shared by the resource script and the dialog code.
#pragma once

#define IDR_MAINFRAME 128
#define IDD_MAIN 102

#define IDC_DEFECT_EDIT 1002
#define IDC_READ 1003
#define IDC_OVERWRITE 1004
#define IDC_STATUS 1005
#define IDC_ERASE 1006
#define IDC_LIMITS 1008

// The system menu's own entry: below 0xF000, low four bits clear.
#define IDM_FIND_DEFECTS 0x0010

// The find dialog.
#define IDD_FIND 103
#define IDC_FIND_DARK_LIST 1101
#define IDC_FIND_DARK_ADD 1102
#define IDC_FIND_DARK_REMOVE 1103
#define IDC_FIND_FLAT_LIST 1104
#define IDC_FIND_FLAT_ADD 1105
#define IDC_FIND_FLAT_REMOVE 1106
#define IDC_FIND_SIGMA 1107
#define IDC_FIND_LIMITS 1108
#define IDC_FIND_RUN 1109
#define IDC_FIND_STOP 1110
#define IDC_FIND_PROGRESS 1111
#define IDC_FIND_PHASE 1112
#define IDC_FIND_SUMMARY 1113
#define IDC_FIND_USE_TABLE 1114
#define IDC_FIND_SAVE_MAP 1115
#define IDC_FIND_CFA 1116
#define IDC_FIND_OPEN_REPORT 1117
#define IDC_FIND_DARK_COUNT 1118
#define IDC_FIND_FLAT_COUNT 1119
#define IDC_FIND_SAVE_REPORT 1120
#define IDC_FIND_DARK_EXPOSURE 1121
#define IDC_FIND_SET_EXPOSURE 1122
#define IDC_FIND_USE_EXPOSURE 1123
#define IDC_FIND_LONGEST 1124

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
