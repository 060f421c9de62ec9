// Scheme 270 "Generic MPF IMX27 BBT": the NFC_IMX_ECC table scheme under its own id.
#include "BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

BB_SCHEME(BBMgr_GMPF_NFC_IMX27_BBT, "Generic MPF IMX27 BBT", 270, BBMgr_GMPF_NFC_IMX_ECC_BBT)
