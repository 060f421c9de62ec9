// The scheme registry: registration order and records, listing, selection by
// the host setting, and the lookups a composite scheme uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "DebugPrint.h"
#include "LM_Phapi.h"
#include "SchemeFixture.h"

namespace {

struct Row {
    u32 id;
    const char* name;
    const char* file;
};

// The registration table, in registration order.
const Row kTable[] = {
    {0, "None", "..\\BBMgr_None.cpp"},
    {1, "Skip Bad Blocks", "..\\BBMgr_Skip.cpp"},
    {53, "Techsonic Mode4 style", "..\\BBMgr_MODE4.cpp"},
    {72, "Techsonic Mode5 style", "..\\BBMgr_MODE5.cpp"},
    {11, "File System style", "..\\BBMgr_FS.cpp"},
    {33, "Samsung GBBM2", "..\\BBMgr_GBBM2.cpp"},
    {28, "Samsung GBBM2_UPCB", "..\\BBMgr_GBBM2_UPCB.cpp"},
    {39, "Skip PalmOne", "..\\BBMgr_Skip_PalmOne.cpp"},
    {51, "Voicemate2", "..\\BBMgr_Voicemate2.cpp"},
    {60, "Skip with Specail Bad Block Mark", "..\\BBMgr_Skip_BBMark.cpp"},
    {16, "Samsung Windows CE style", "..\\BBMgr_SamMS.cpp"},
    {21, "1000 Logical Block Skip", "..\\BBMgr_1000_Logical_Block_Skip.cpp"},
    {54, "1000 Logical Block Skip 2.0", "..\\BBMgr_1000_Logical_Block_Skip_2.cpp"},
    {65, "Voicemate2", "..\\BBMgr_Voicemate2_1_27.cpp"},
    {66, "Skip with Partition style", "..\\BBMgr_Skip_Partition.cpp"},
    {6, "Qualcomm MSM6100 style", "..\\BBMgr_Qualcomm.cpp"},
    {26, "Qualcomm Multiple Partition style", "..\\BBMgr_QualcommMPF.cpp"},
    {9, "Qualcomm MSM6100 EFS style", "..\\BBMgr_QualcommEFS.cpp"},
    {88, "Skip_Inventec", "..\\BBMgr_Skip_Inventec.cpp"},
    {84, "Skip with DPS", "..\\BBMgr_Skip_DPS.cpp"},
    {93, "Palm MultiPartition", "..\\BBMgr_Palm_MultiPartition.cpp"},
    {94, "Skip with Required Good Blocks", "..\\BBMgr_Skip_RGB.cpp"},
    {116, "Generic Multiple Partition", "..\\BBMgr_GenericMPF.cpp"},
    {114, "X-Loader Skip", "..\\BBMgr_X-Loader_Skip.cpp"},
    {115, "Qualcomm Multiple Partition v2.1", "..\\BBMgr_QualcommMPF_21.cpp"},
    {98, "Skip Bad Blocks for MLC", "..\\BBMgr_Skip_MLC.cpp"},
    {95, "GBBM v2.2 for SMD Image Format", "..\\BBMgr_GBBM22_SMDImageFormat.cpp"},
    {107, "Skip Bad Blocks within PrivateArea", "..\\BBMgr_Skip_PrivateArea.cpp"},
    {108, "Monahans BBM", "..\\BBMgr_Monahans.cpp"},
    {112, "AMAX GBBM v2.2", "..\\BBMgr_GBBM22_AMAX.cpp"},
    {120, "Skip with Partition style", "..\\BBMgr_Skip_Partition_OMAP_boot.cpp"},
    {111, "Samsung PocketMory Filesystem", "..\\BBMgr_SAM_PocketMory.cpp"},
    {76, "Datalight FlashFX Pro 3.0", "..\\BBMgr_Datalight_v3.cpp"},
    {105, "Marvell File System", "..\\BBMgr_Marvell.cpp"},
    {99, "MTK File Trans format", "..\\BBMgr_MTK.cpp"},
    {127, "PAN No Map style", "..\\BBMgr_PAN_No_Map.cpp"},
    {129, "NFC MPF", "..\\BBMgr_NFC_ECC_Multiple_Partition.cpp"},
    {134, "Skip_MX31", "..\\BBMgr_Skip_MX31.cpp"},
    {23, "Thales Navigation Skip", "..\\BBMgr_Thales_Nav_Skip.cpp"},
    {56, "Qualcomm MSM6280 EFS style", "..\\BBMgr_Qualcomm6280EFS.cpp"},
    {138, "Skip bad blocks MLC2", "..\\BBMgr_Skip_MLC2.cpp"},
    {176, "Skip bad blocks MLC4", "..\\BBMgr_Skip_MLC4.cpp"},
    {186, "Skip bad blocks MLC5", "..\\BBMgr_Skip_MLC5.cpp"},
    {140, "BBM_ReadBack", "..\\BBMgr_ReadBack.cpp"},
    {141, "TI X-Loader and FFX3.0", "..\\BBMgr_TI_XL_FFX3.cpp"},
    {142, "FlashFX Pro 3.0 with MarvelECC", "..\\BBMgr_Datalight_v3_MVECC.cpp"},
    {149, "Skip with Partition style", "..\\BBMgr_Skip_Partition_NO_OMAP_boot.cpp"},
    {150, "Magellan Navigation large blocks", "..\\BBMgr_Magellan_Nav_Skip.cpp"},
    {43, "Qualcomm MSM EFS Skip", "..\\BBMgr_QualcommSkipEFS.cpp"},
    {152, "BBM ICERA", "..\\BBMgr_ICERA.cpp"},
    {136, "Infinion Multiple Partitions style", "..\\BBMgr_InfinionMPF.cpp"},
    {153, "Multiple Parition Skip for MLC", "..\\BBMgr_SkipMPF_MLC.cpp"},
    {139, "Skip bad blocks MLC3", "..\\BBMgr_Skip_MLC3.cpp"},
    {156, "Mixed style Multiple Partition", "..\\BBMgr_MixedStyleMPF.cpp"},
    {157, "MTK NAND FDM 4.5", "..\\BBMgr_MTK_FDM45.cpp"},
    {160, "Multi-Partition w NFC an BBT", "..\\BBMgr_NFC_GMPF_LinBBT.cpp"},
    {77, "Samsung GBBM2.2 For PIA File", "..\\BBMgr_GBBM2_PIA_RFS121.cpp"},
    {166, "Skip HCC EFFS", "..\\BBMgr_Skip_HCC_EFFS.cpp"},
    {173, "Generic MPF NFC_IMX_ECC & BBT", "..\\BBMgr_GMPF_NFC_IMX_ECC_BBT.cpp"},
    {174, "Motorola NAND", "..\\BBMgr_Motorola_NAND.cpp"},
    {146, "EMP File System for SDKR2A", "..\\BBMgr_EMP_SDKR2A.cpp"},
    {181, "Skip with Atmel BBM Largepage", "..\\BBMgr_Skip_Atmel_Largepage.cpp"},
    {86, "BroadCom XOR Remapping", "..\\BBMgr_BH200_Broadcom.cpp"},
    {177, "Skip_MX51", "..\\BBMgr_Skip_MX51.cpp"},
    {197, "Skip_iMX51_2Kpage", "..\\BBMgr_Skip_iMX51_2Kpage.cpp"},
    {184, "Multiple Partition Uboot", "..\\BBMgr_MPF_Uboot.cpp"},
    {183, "Skip in Partitions with Table", "..\\BBMgr_Skip_Partition_Table.cpp"},
    {190, "Harman Multiple Partition style", "..\\BBMgr_HarmanMPF.cpp"},
    {192, "Skip With Monahans ECC", "..\\BBMgr_Skip_Monahans_ECC.cpp"},
    {201, "Monahans with AtmelECC", "..\\BBMgr_Monahans_AtmelECC.cpp"},
    {206, "Datalight FlashFX Pro 3.3", "..\\BBMgr_Datalight_v33.cpp"},
    {203, "Mixed style Multiple Partition", "..\\BBMgr_PhoenixSkipType.cpp"},
    {208, "FlashFX Pro 3.3 with BCM5892", "..\\BBMgr_Datalight_v33_BCM5892.cpp"},
    {209, "Block 0 Only", "..\\BBMgr_Block0Only.cpp"},
    {172, "XSR with ADI solution", "..\\BBMgr_ADI_XSR.cpp"},
    {178, "MTK WCT/SE2/CS5 Style", "..\\BBMgr_MTK_WCT.cpp"},
    {148, "WSP NAND Training", "..\\BBMgr_MTK_WSP.cpp"},
    {210, "Datalight FlashFX Pro 4.1", "..\\BBMgr_Datalight_v41.cpp"},
    {212, "FlashFX Pro 4.1 with OMAP", "..\\BBMgr_Datalight_v41_OMAP.cpp"},
    {213, "MTK_MTD_MP", "..\\BBMgr_MTK_MTD_MP.cpp"},
    {214, "MTK_MTD_MP", "..\\BBMgr_TD_HIFFS.cpp"},
    {215, "Skip with Partition V21 style", "..\\BBMgr_Skip_Partition_V21.cpp"},
    {217, "Qualcomm Multiple Partition style", "..\\BBMgr_Skip_MPF_OMAP.cpp"},
    {169, "PAN No Map Config style", "..\\BBMgr_PAN_No_Map_Config.cpp"},
    {220, "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_NFC_IMX35_BBT.cpp"},
    {219, "QMP with Special BB Mark", "..\\BBMgr_QMPwithSpecialBBM.cpp"},
    {182, "NComputing L300 0.4", "..\\BBMgr_NC_L300_04.cpp"},
    {222, "Lexmark RBA style", "..\\BBMgr_Lexmark_RBA.cpp"},
    {221, "Harman Multiple Partition V2 style", "..\\BBMgr_HarmanMPF_V2.cpp"},
    {225, "Boot Rom", "..\\BBMgr_BootRom.cpp"},
    {227, "Skip_SG_BBT", "..\\BBMgr_Skip_SG_BBT.cpp"},
    {230, "Monahans with InternalECC", "..\\BBMgr_Monahans_InternalECC.cpp"},
    {233, "Monahans with InternalECC V2", "..\\BBMgr_Monahans_InternalECC_V2.cpp"},
    {185, "MTK WCT/SE2/CS5 Style V306", "..\\BBMgr_MTK_WCT_V306.cpp"},
    {232, "MTK WCT/SE2/CS5 Style V310", "..\\BBMgr_MTK_WCT_V310.cpp"},
    {236, "Monahans_FX41_MIX", "..\\BBMgr_Monahans_FX41_MIX.cpp"},
    {237, "Skip MPF BTSS", "..\\BBMgr_Skip_MPF_BTSS.cpp"},
    {231, "QMP with BRCM ECC", "..\\BBMgr_QMPBRCMECC.cpp"},
    {238, "MTK Android Nand Writer 6516", "..\\BBMgr_MTK_Android_NAND_6516.cpp"},
    {240, "BBM ICERA 4bit ECC", "..\\BBMgr_ICERA_4bitECC.cpp"},
    {242, "Skip With ReedSolomonECC", "..\\BBMgr_Skip_With_ReedSolomonECC.cpp"},
    {243, "Multi bad block scheme multi partition style", "..\\BBMgr_MBBS_MPF.cpp"},
    {118, "Pantech Bad Block Management", "..\\BBMgr_PantechH9_Skip.cpp"},
    {244, "Skip_SG_BBT_MPF", "..\\BBMgr_Skip_SG_BBT_MPF.cpp"},
    {218, "HYUNDAI", "..\\BBMgr_HyundaiTelecom.cpp"},
    {247, "Skip BBT", "..\\BBMgr_Skip_BBT.cpp"},
    {248, "Monahans with BCH ECC", "..\\BBMgr_Monahans_with_BCH_ECC.cpp"},
    {251, "Skip BCH24-EC", "..\\BBMgr_Skip_BCH24EC.cpp"},
    {249, "Multi bad block scheme multi partition style", "..\\BBMgr_MBBS_MPF_BCH4.cpp"},
    {234, "MPF MECC", "..\\BBMgr_MPF_MECC.cpp"},
    {254, "Skip with Check image ECC", "..\\BBMgr_Skip_with_Check_image_ECC.cpp"},
    {257, "MPF IECC", "..\\BBMgr_MPF_IECC.cpp"},
    {252, "Generic MPF NFC IMX25 BBT", "..\\BBMgr_GMPF_NFC_IMX25_BBT.cpp"},
    {250, "HUMAX UBI Style", "..\\BBMgr_HUMAX_UBI.cpp"},
    {259, "Skip with mixed ECC", "..\\BBMgr_Skip_MixedECC.cpp"},
    {261, "Skip ECC BL", "..\\BBMgr_Skip_ECC_BL.cpp"},
    {262, "Samsung GBBM2 XSR", "..\\BBMgr_Samsung_GBBM2_XSR.cpp"},
    {263, "Datalight FlashFX Tera", "..\\BBMgr_Datalight_FlashFX_Tera.cpp"},
    {266, "QMP v2.1 Enhance", "..\\BBMgr_QualcommMPF_21_Enhance.cpp"},
    {267, "Skip Avaya", "..\\BBMgr_Skip_Avaya.cpp"},
    {270, "Generic MPF IMX27 BBT", "..\\BBMgr_GMPF_NFC_IMX27_BBT.cpp"},
    {275, "RBALGE25", "..\\BBMgr_RBA_LGE25.cpp"},
    {163, "ADI With HiFFS System", "..\\BBMgr_HiFFS_ADI.cpp"},
    {278, "Skip With 3 ByteECC", "..\\BBMgr_Skip_With_3ByteECC.cpp"},
    {277, "RBALGE14", "..\\BBMgr_RBA_LGE14.cpp"},
};

struct Answers {
    bool answered = false;
    const char* name = nullptr;
    u32 id = 0;
    const char* file = nullptr;
    BB_SCHEME_CTOR ctor = nullptr;
};

template <class T>
void** Slot(T* p) {
    return static_cast<void**>(static_cast<void*>(p));
}

Answers Ask(BBQ_FUNC query) {
    Answers a;
    a.answered = query(BadBlockMgr::BB_QUERY_NAME, Slot(&a.name)) &&
                 query(BadBlockMgr::BB_QUERY_UNIQUE_ID, Slot(&a.id)) &&
                 query(BadBlockMgr::BB_QUERY_FILE_NAME, Slot(&a.file)) &&
                 query(BadBlockMgr::BB_QUERY_CONSTRUCTOR, Slot(&a.ctor));
    return a;
}

// Query functions of test schemes that answer badly.
bool NoNameQuery(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer) {
    if (q == BadBlockMgr::BB_QUERY_UNIQUE_ID) {
        *static_cast<u32*>(static_cast<void*>(answer)) = 9001;
        return true;
    }
    return false;
}

bool NoConstructorQuery(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer) {
    return BadBlockMgr::AnswerSchemeQuery(q, answer, "No constructor", 9002, "..\\nowhere.cpp", nullptr);
}

class Registry : public bbmtest::SchemeFixture {};

TEST_F(Registry, RowsFollowTheRegistrationTableAndAnswerTheirRecords) {
    ASSERT_GT(BadBlockMgr::iNumBBQEntries, 0);
    size_t tableRow = 0;
    for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
        Answers a = Ask(BadBlockMgr::BBQ_Ptrs[i]);
        ASSERT_TRUE(a.answered) << "entry " << i;
        // Rows not built yet are absent; the ones present keep the table's order.
        while (tableRow < sizeof kTable / sizeof kTable[0] && kTable[tableRow].id != a.id) ++tableRow;
        ASSERT_LT(tableRow, sizeof kTable / sizeof kTable[0]) << "id " << a.id << " out of order or unknown";
        const Row& row = kTable[tableRow++];
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(a.name, row.name);
        EXPECT_STREQ(a.file, row.file);
        EXPECT_NE(a.ctor, nullptr);
        EXPECT_FALSE(BadBlockMgr::BBQ_Ptrs[i](BadBlockMgr::BB_SUPPORT_QUERY_E(4), Slot(&a.name)));
    }
}

TEST_F(Registry, BaseSchemesAreRegistered) {
    for (u32 id : {0u, 1u, 6u, 26u, 116u, 114u}) {
        BBQ_FUNC query = nullptr;
        EXPECT_TRUE(BadBlockMgr::GetBBSchemeCallBack(int(id), &query)) << id;
    }
}

TEST_F(Registry, EveryRowBuildsItsSchemeAndPostsItsName) {
    for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
        Answers a = Ask(BadBlockMgr::BBQ_Ptrs[i]);
        SCOPED_TRACE(a.name);
        Host().ClearEventLog();
        BadBlockMgr* scheme = Build(a.id);
        ASSERT_NE(scheme, nullptr);
        ASSERT_FALSE(Host().EventLog().empty());
        EXPECT_EQ(Host().EventLog().back(), std::string("Bad blocking scheme = ") + a.name);
        DestroyScheme();
        EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
    }
}

TEST_F(Registry, ConstructErrors) {
    BadBlockMgr::BB_SCHEME_PARAMS params = Params();
    struct Case {
        const char* what;
        bool present;
        u32 value;
        const char* settingName;
        const char* message;
    };
    const Case cases[] = {
        {"setting absent", false, 0, nullptr, "Missing parameter: Bad block handling type"},
        {"no such id", true, 5, nullptr, "Unsupported Bad block handling type ID=0x 5"},
        {"override name, no such id", true, 0xAB, "My scheme id", "Unsupported My scheme id ID=0xAB"},
        {"override name absent", false, 0, "My scheme id", "Missing parameter: My scheme id"},
        {"name not answered", true, 9001, nullptr, "Error querying BadBlocking Scheme"},
        {"no constructor", true, 9002, nullptr, "Error constructing BadBlocking Scheme"},
    };
    BadBlockMgr::AddBBScheme(NoNameQuery);
    BadBlockMgr::AddBBScheme(NoConstructorQuery);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = c.settingName ? c.settingName : "Bad block handling type";
        Host().RemoveSetting("Bad block handling type");
        Host().RemoveSetting("My scheme id");
        if (c.present) Host().SetSetting(name, c.value);
        sim::HostException e = Raised([&] { BadBlockMgr::Construct(&params, c.settingName); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.file, "..\\BadBlockMgr");
    }
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
}

TEST_F(Registry, OverrideNameSelectsByItsOwnValue) {
    Host().SetSetting("Bad block handling type", 0);
    Host().SetSetting("My scheme id", 1);
    BadBlockMgr::BB_SCHEME_PARAMS params = Params();
    BadBlockMgr* scheme = BadBlockMgr::Construct(&params, "My scheme id");
    EXPECT_EQ(Host().EventLog().back(), "Bad blocking scheme = Skip Bad Blocks");
    EXPECT_EQ(scheme->NumBlocksProgGet(), 1004u);  // skip: 1024 - 20
    scheme->DeleteObj();
}

TEST_F(Registry, ListingNamesEveryEntryInOrder) {
    BadBlockMgr::AddBBScheme(NoNameQuery);
    // Enough entries that the listing goes out in several pieces.
    const int base = BadBlockMgr::iNumBBQEntries;
    for (int i = 0; i < 40; ++i) BadBlockMgr::AddBBScheme(BadBlockMgr::BBQ_Ptrs[0]);
    sim::DebugPrint::Clear();
    EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), base + 40);

    std::vector<std::string> expect = {"Registered Bad Blocking schemes are:"};
    for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
        Answers a = Ask(BadBlockMgr::BBQ_Ptrs[i]);
        if (!a.answered) {
            expect.push_back("Error querying BadBlocking Scheme");
            continue;
        }
        char line[200];
        std::snprintf(line, sizeof line, "    %-30s\tID=0x%2X  FileName=%-20s", a.name, a.id, a.file);
        expect.push_back(line);
    }
    std::vector<std::string> lines = sim::DebugPrint::Lines();
    for (std::string& l : lines)
        if (!l.empty() && l.back() == '\n') l.pop_back();
    EXPECT_EQ(lines, expect);
    // The row of scheme 0, as the host's debug output shows it.
    EXPECT_EQ(lines[1], "    None                          \tID=0x 0  FileName=..\\BBMgr_None.cpp   ");
}

TEST_F(Registry, NullEntryStopsTheListing) {
    BadBlockMgr::AddBBScheme(nullptr);
    sim::HostException e = Raised([] { BadBlockMgr::GetAllBBSchemes(); });
    EXPECT_EQ(e.code, 32u);
    EXPECT_EQ(e.message, "assert failed: fpQuery!=NULL");
}

TEST_F(Registry, FullRegistryRefusesAndStartUpResetsIt) {
    const int registered = BadBlockMgr::iNumBBQEntries;
    while (BadBlockMgr::iNumBBQEntries < 256) BadBlockMgr::AddBBScheme(NoNameQuery);
    sim::DebugPrint::Clear();
    EXPECT_EQ(BadBlockMgr::AddBBScheme(NoNameQuery), -1);
    EXPECT_EQ(BadBlockMgr::iNumBBQEntries, 256);
    EXPECT_EQ(sim::DebugPrint::Text(), "BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #256\n");

    BadBlockMgr::RegisterAllSchemes();
    EXPECT_EQ(BadBlockMgr::iNumBBQEntries, registered);
    EXPECT_EQ(BadBlockMgr::BBQ_Ptrs[registered], nullptr);
}

TEST_F(Registry, CompositeLookups) {
    BBQ_FUNC query = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(116, &query));
    const char* name = nullptr;
    ASSERT_TRUE(BadBlockMgr::BBSchemeGetName(query, &name));
    EXPECT_STREQ(name, "Generic Multiple Partition");

    BadBlockMgr::BB_SCHEME_PARAMS params = Params();
    BadBlockMgr* built = nullptr;
    ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(query, &params, &built));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->NumBlocksProgGet(), 1024u);
    built->DeleteObj();

    EXPECT_FALSE(BadBlockMgr::GetBBSchemeCallBack(5, &query));
    EXPECT_EQ(query, nullptr);
    BadBlockMgr::AddBBScheme(NoNameQuery);
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(9001, &query));
    EXPECT_FALSE(BadBlockMgr::BBSchemeGetName(query, &name));
    EXPECT_EQ(name, nullptr);
    built = reinterpret_cast<BadBlockMgr*>(&params);  // left unchanged on failure
    EXPECT_FALSE(BadBlockMgr::BBSchemeContruct(query, &params, &built));
    EXPECT_EQ(built, reinterpret_cast<BadBlockMgr*>(&params));
}

}  // namespace
