// Scheme "Skip With 3 ByteECC": the skip scheme under its own id and name;
// whatever the name says, no code bytes are added to the image.
#include "BBMgr_Skip.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_Skip_With_3ByteECC, "Skip With 3 ByteECC", 278, BBMgr_Skip)
