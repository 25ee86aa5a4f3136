#pragma once

#include "dialogs/DialogWnd.h"

// The parameter detail window: limits, default and help text of one function code.
class MoreDetail : public DialogWnd {
public:
    explicit MoreDetail(int32_t& result);

    QString GetWindowClassName() const override { return QStringLiteral("UIMoreDetailWnd"); }
    // Fills "Edit_FunctionCode", "Edit_Min", "Edit_Max", "Edit_Default" and "Edit_HelpShow" in that
    // order, each when present.
    void SetDetail(const QString& functionCode, const QString& minimum, const QString& maximum,
                   const QString& defaultValue, const QString& help);

protected:
    void OnSkinBuilt() override;

private:
    QStringList detail;
};
