// The Reed-Solomon check code of the controller's table page: ReedSolomonEcc9
// over each 528-byte sector, with the values it gives for an empty main
// ("Bbt0") and mirror ("1tbB") sector, which the page builder tests first.
#pragma once

#include "ImxNfcTablePage.h"

extern const ImxNfcTablePage::CheckCode kImxNfcRsCheckCode;
