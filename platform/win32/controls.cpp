#include "platform/win32/dialog.h"

void InitCommonControls()
{
}
