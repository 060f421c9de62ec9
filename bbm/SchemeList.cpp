// The registration order of the schemes: one row per scheme file, in the
// order of the registration table (a row's position is its index in the
// registry). Start-up registers from this one list, because the order of
// static initialisers across files is not fixed by the language. A scheme
// file adds its row at its position; the name is the file's identifier in
// its BB_SCHEME line.
#include "BadBlockMgr.h"

#define BB_SCHEME_ROWS(ROW)                                \
    ROW(BBMgr_None)                         /* row 1, id 0 */          \
    ROW(BBMgr_Skip)                         /* row 2, id 1 */          \
    ROW(BBMgr_MODE4)                        /* row 3, id 53 */         \
    ROW(BBMgr_MODE5)                        /* row 4, id 72 */         \
    ROW(BBMgr_FS)                           /* row 5, id 11 */         \
    ROW(BBMgr_GBBM2)                        /* row 6, id 33 */         \
    ROW(BBMgr_GBBM2_UPCB)                   /* row 7, id 28 */         \
    ROW(BBMgr_Skip_PalmOne)                 /* row 8, id 39 */         \
    ROW(BBMgr_Voicemate2)                   /* row 9, id 51 */         \
    ROW(BBMgr_Skip_BBMark)                  /* row 10, id 60 */        \
    ROW(BBMgr_SamMS)                        /* row 11, id 16 */        \
    ROW(BBMgr_1000_Logical_Block_Skip)      /* row 12, id 21 */        \
    ROW(BBMgr_1000_Logical_Block_Skip_2)    /* row 13, id 54 */        \
    ROW(BBMgr_Voicemate2_1_27)              /* row 14, id 65 */        \
    ROW(BBMgr_Skip_Partition)               /* row 15, id 66 */        \
    ROW(BBMgr_Qualcomm)                     /* row 16, id 6 */         \
    ROW(BBMgr_QualcommMPF)                  /* row 17, id 26 */        \
    ROW(BBMgr_QualcommEFS)                  /* row 18, id 9 */         \
    ROW(BBMgr_Skip_Inventec)                /* row 19, id 88 */        \
    ROW(BBMgr_Skip_DPS)                     /* row 20, id 84 */        \
    ROW(BBMgr_Palm_MultiPartition)          /* row 21, id 93 */        \
    ROW(BBMgr_Skip_RGB)                     /* row 22, id 94 */        \
    ROW(BBMgr_GenericMPF)                   /* row 23, id 116 */       \
    ROW(BBMgr_X_Loader_Skip)                /* row 24, id 114 */       \
    ROW(BBMgr_QualcommMPF_21)               /* row 25, id 115 */       \
    ROW(BBMgr_Skip_MLC)                     /* row 26, id 98 */        \
    ROW(BBMgr_GBBM22_SMDImageFormat)        /* row 27, id 95 */        \
    ROW(BBMgr_Skip_PrivateArea)             /* row 28, id 107 */       \
    ROW(BBMgr_Monahans)                     /* row 29, id 108 */       \
    ROW(BBMgr_GBBM22_AMAX)                  /* row 30, id 112 */       \
    ROW(BBMgr_Skip_Partition_OMAP_boot)     /* row 31, id 120 */       \
    ROW(BBMgr_SAM_PocketMory)               /* row 32, id 111 */       \
    ROW(BBMgr_Datalight_v3)                 /* row 33, id 76 */        \
    ROW(BBMgr_Marvell)                      /* row 34, id 105 */       \
    ROW(BBMgr_MTK)                          /* row 35, id 99 */        \
    ROW(BBMgr_PAN_No_Map)                   /* row 36, id 127 */       \
    ROW(BBMgr_NFC_ECC_Multiple_Partition)   /* row 37, id 129 */       \
    ROW(BBMgr_Skip_MX31)                    /* row 38, id 134 */       \
    ROW(BBMgr_Thales_Nav_Skip)              /* row 39, id 23 */        \
    ROW(BBMgr_Qualcomm6280EFS)              /* row 40, id 56 */        \
    ROW(BBMgr_Skip_MLC2)                    /* row 41, id 138 */       \
    ROW(BBMgr_Skip_MLC4)                    /* row 42, id 176 */       \
    ROW(BBMgr_Skip_MLC5)                    /* row 43, id 186 */       \
    ROW(BBMgr_ReadBack)                     /* row 44, id 140 */       \
    ROW(BBMgr_TI_XL_FFX3)                   /* row 45, id 141 */       \
    ROW(BBMgr_Datalight_v3_MVECC)           /* row 46, id 142 */       \
    ROW(BBMgr_Skip_Partition_NO_OMAP_boot)  /* row 47, id 149 */       \
    ROW(BBMgr_Magellan_Nav_Skip)            /* row 48, id 150 */       \
    ROW(BBMgr_QualcommSkipEFS)              /* row 49, id 43 */        \
    ROW(BBMgr_ICERA)                        /* row 50, id 152 */       \
    ROW(BBMgr_InfinionMPF)                  /* row 51, id 136 */       \
    ROW(BBMgr_SkipMPF_MLC)                  /* row 52, id 153 */       \
    ROW(BBMgr_Skip_MLC3)                    /* row 53, id 139 */       \
    ROW(BBMgr_MixedStyleMPF)                /* row 54, id 156 */       \
    ROW(BBMgr_MTK_FDM45)                    /* row 55, id 157 */       \
    ROW(BBMgr_NFC_GMPF_LinBBT)              /* row 56, id 160 */       \
    ROW(BBMgr_GBBM2_PIA_RFS121)             /* row 57, id 77 */        \
    ROW(BBMgr_Skip_HCC_EFFS)                /* row 58, id 166 */       \
    ROW(BBMgr_GMPF_NFC_IMX_ECC_BBT)         /* row 59, id 173 */       \
    ROW(BBMgr_Motorola_NAND)                /* row 60, id 174 */       \
    ROW(BBMgr_EMP_SDKR2A)                   /* row 61, id 146 */       \
    ROW(BBMgr_Skip_Atmel_Largepage)         /* row 62, id 181 */       \
    ROW(BBMgr_BH200_Broadcom)               /* row 63, id 86 */        \
    ROW(BBMgr_Skip_MX51)                    /* row 64, id 177 */       \
    ROW(BBMgr_Skip_iMX51_2Kpage)            /* row 65, id 197 */       \
    ROW(BBMgr_MPF_Uboot)                    /* row 66, id 184 */       \
    ROW(BBMgr_Skip_Partition_Table)         /* row 67, id 183 */       \
    ROW(BBMgr_HarmanMPF)                    /* row 68, id 190 */       \
    ROW(BBMgr_Skip_Monahans_ECC)            /* row 69, id 192 */       \
    ROW(BBMgr_Monahans_AtmelECC)            /* row 70, id 201 */       \
    ROW(BBMgr_Datalight_v33)                /* row 71, id 206 */       \
    ROW(BBMgr_PhoenixSkipType)              /* row 72, id 203 */       \
    ROW(BBMgr_Datalight_v33_BCM5892)        /* row 73, id 208 */       \
    ROW(BBMgr_Block0Only)                   /* row 74, id 209 */       \
    ROW(BBMgr_ADI_XSR)                      /* row 75, id 172 */       \
    ROW(BBMgr_MTK_WCT)                      /* row 76, id 178 */       \
    ROW(BBMgr_MTK_WSP)                      /* row 77, id 148 */       \
    ROW(BBMgr_Datalight_v41)                /* row 78, id 210 */       \
    ROW(BBMgr_Datalight_v41_OMAP)           /* row 79, id 212 */       \
    ROW(BBMgr_MTK_MTD_MP)                   /* row 80, id 213 */       \
    ROW(BBMgr_TD_HIFFS)                     /* row 81, id 214 */       \
    ROW(BBMgr_Skip_Partition_V21)           /* row 82, id 215 */       \
    ROW(BBMgr_Skip_MPF_OMAP)                /* row 83, id 217 */       \
    ROW(BBMgr_PAN_No_Map_Config)            /* row 84, id 169 */       \
    ROW(BBMgr_GMPF_NFC_IMX35_BBT)           /* row 85, id 220 */       \
    ROW(BBMgr_QMPwithSpecialBBM)            /* row 86, id 219 */       \
    ROW(BBMgr_NC_L300_04)                   /* row 87, id 182 */       \
    ROW(BBMgr_Lexmark_RBA)                  /* row 88, id 222 */       \
    ROW(BBMgr_HarmanMPF_V2)                 /* row 89, id 221 */       \
    ROW(BBMgr_BootRom)                      /* row 90, id 225 */       \
    ROW(BBMgr_Skip_SG_BBT)                  /* row 91, id 227 */       \
    ROW(BBMgr_Monahans_InternalECC)         /* row 92, id 230 */       \
    ROW(BBMgr_Monahans_InternalECC_V2)      /* row 93, id 233 */       \
    ROW(BBMgr_MTK_WCT_V306)                 /* row 94, id 185 */       \
    ROW(BBMgr_MTK_WCT_V310)                 /* row 95, id 232 */       \
    ROW(BBMgr_Monahans_FX41_MIX)            /* row 96, id 236 */       \
    ROW(BBMgr_Skip_MPF_BTSS)                /* row 97, id 237 */       \
    ROW(BBMgr_QMPBRCMECC)                   /* row 98, id 231 */       \
    ROW(BBMgr_MTK_Android_NAND_6516)        /* row 99, id 238 */       \
    ROW(BBMgr_ICERA_4bitECC)                /* row 100, id 240 */      \
    ROW(BBMgr_Skip_With_ReedSolomonECC)     /* row 101, id 242 */      \
    ROW(BBMgr_MBBS_MPF)                     /* row 102, id 243 */      \
    ROW(BBMgr_PantechH9_Skip)               /* row 103, id 118 */      \
    ROW(BBMgr_Skip_SG_BBT_MPF)              /* row 104, id 244 */      \
    ROW(BBMgr_HyundaiTelecom)               /* row 105, id 218 */      \
    ROW(BBMgr_Skip_BBT)                     /* row 106, id 247 */      \
    ROW(BBMgr_Monahans_with_BCH_ECC)        /* row 107, id 248 */      \
    ROW(BBMgr_Skip_BCH24EC)                 /* row 108, id 251 */      \
    ROW(BBMgr_MBBS_MPF_BCH4)                /* row 109, id 249 */      \
    ROW(BBMgr_MPF_MECC)                     /* row 110, id 234 */      \
    ROW(BBMgr_Skip_with_Check_image_ECC)    /* row 111, id 254 */      \
    ROW(BBMgr_MPF_IECC)                     /* row 112, id 257 */      \
    ROW(BBMgr_GMPF_NFC_IMX25_BBT)           /* row 113, id 252 */      \
    ROW(BBMgr_HUMAX_UBI)                    /* row 114, id 250 */      \
    ROW(BBMgr_Skip_MixedECC)                /* row 115, id 259 */      \
    ROW(BBMgr_Skip_ECC_BL)                  /* row 116, id 261 */      \
    ROW(BBMgr_Samsung_GBBM2_XSR)            /* row 117, id 262 */      \
    ROW(BBMgr_Datalight_FlashFX_Tera)       /* row 118, id 263 */      \
    ROW(BBMgr_QualcommMPF_21_Enhance)       /* row 119, id 266 */      \
    ROW(BBMgr_Skip_Avaya)                   /* row 120, id 267 */      \
    ROW(BBMgr_GMPF_NFC_IMX27_BBT)           /* row 121, id 270 */      \
    ROW(BBMgr_RBA_LGE25)                    /* row 122, id 275 */      \
    ROW(BBMgr_HiFFS_ADI)                    /* row 123, id 163 */      \
    ROW(BBMgr_Skip_With_3ByteECC)           /* row 124, id 278 */      \
    ROW(BBMgr_RBA_LGE14)                    /* row 125, id 277 */

#define BB_DECLARE_ROW(FILE_ID) int BBRegister_##FILE_ID();
BB_SCHEME_ROWS(BB_DECLARE_ROW)

namespace {

#define BB_LIST_ROW(FILE_ID) BBRegister_##FILE_ID,
int (*const kRegistrationOrder[])() = {BB_SCHEME_ROWS(BB_LIST_ROW)};

}  // namespace

void BadBlockMgr::RegisterAllSchemes() {
    for (auto& entry : BBQ_Ptrs) entry = nullptr;
    iNumBBQEntries = 0;
    for (auto reg : kRegistrationOrder) reg();
}
