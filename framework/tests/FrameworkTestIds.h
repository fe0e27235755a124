// Resource ids of the framework tests' dialogs.
#pragma once

#define IDD_MANY_CONTROLS 201
#define IDD_AT_ORIGIN 202
#define IDD_PLACED 203
#define IDC_TEST_EDIT 300
#define IDC_FIRST_OF_MANY 1000
#define MANY_CONTROLS 40
