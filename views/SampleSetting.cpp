/*
 * Fills the panel from its skin on the first non-null paint manager; later calls only pass through
 * to the base.
 */
#include "views/SampleSetting.h"

#include "ui/DialogBuilder.h"

void SampleSetting::SetManager(ui::PaintManager* paintManager, ui::Control* parent) {
    ui::Container::SetManager(paintManager, parent);
    if (built || paintManager == nullptr) return;
    built = true;
    ui::DialogBuilder builder;
    if (builder.Create(QStringLiteral("SampleSetting.xml"), {}, nullptr, paintManager, this) == nullptr)
        RemoveAll();
}
