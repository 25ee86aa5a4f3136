/*
 * Keeps the detail texts in a list and writes each into the edit box at the same index, at once
 * and again when the skin is built.
 */
#include "dialogs/MoreDetail.h"

namespace {
const char* const kDetailEdits[] = {"Edit_FunctionCode", "Edit_Min", "Edit_Max", "Edit_Default",
                                    "Edit_HelpShow"};
}

MoreDetail::MoreDetail(int32_t& result) : DialogWnd(QStringLiteral("MoreDetail.xml"), result) {}

void MoreDetail::SetDetail(const QString& functionCode, const QString& minimum, const QString& maximum,
                           const QString& defaultValue, const QString& help) {
    // The arguments may be elements of detail itself, as in OnSkinBuilt; they are copied before
    // the old list goes.
    detail = {functionCode, minimum, maximum, defaultValue, help};
    for (int i = 0; i < detail.size(); ++i) SetTextOf(QString::fromLatin1(kDetailEdits[i]), detail[i]);
}

void MoreDetail::OnSkinBuilt() {
    // The list is empty until SetDetail has run.
    if (detail.size() == 5) SetDetail(detail[0], detail[1], detail[2], detail[3], detail[4]);
}
