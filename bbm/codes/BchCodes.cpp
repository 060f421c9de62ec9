#include "BchCodes.h"

constexpr BchTables<1> kBchGf13T4 = MakeBchTables<1>(BchGenerator::FromField(13, kGf13Poly, 4));
constexpr BchTables<2> kBchGf13T8 = MakeBchTables<2>(BchGenerator::FromField(13, kGf13Poly, 8));
constexpr BchTables<3> kBchGf13T12 = MakeBchTables<3>(BchGenerator::FromField(13, kGf13Poly, 12));

static_assert(kBchGf13T4.degree == 52 && kBchGf13T8.degree == 104 && kBchGf13T12.degree == 156,
              "degree m * t");
