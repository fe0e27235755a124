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

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
