// Scheme "Skip with Atmel BBM Largepage": the skip scheme under its own id
// and name; the devices get exactly what "Skip Bad Blocks" writes.
#include "BBMgr_Skip.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_Skip_Atmel_Largepage, "Skip with Atmel BBM Largepage", 181, BBMgr_Skip)
