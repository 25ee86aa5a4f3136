/*
 * Turns the image text of a skin into an ImageDescriptor, starting from the struct's defaults and
 * overwriting only the fields whose keys occur. Blank text gives a descriptor for which IsEmpty()
 * is true.
 */
#include "ui/ImageDescriptor.h"

#include "ui/AttributeList.h"
#include "ui/AttributeValues.h"

namespace ui {

ImageDescriptor ImageDescriptor::Parse(const QString& text) {
    ImageDescriptor image;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return image;
    // Without an '=' there can be no key, so the whole trimmed text is the file name.
    if (!trimmed.contains('=')) {
        image.file = trimmed;
        return image;
    }
    const AttributeList list = AttributeList::Parse(trimmed);
    for (const auto& [key, value] : list.Entries()) {
        if (key == "file" || key == "res") {
            image.file = value;
        } else if (key == "source") {
            image.source = AttributeValues::ParseRect(value);
        } else if (key == "dest") {
            image.dest = AttributeValues::ParseRect(value);
        } else if (key == "corner") {
            image.corner = AttributeValues::ParseMargins(value);
        } else if (key == "fade") {
            // Clamped because ImagePainter divides fade by 255 to get an opacity: 300 becomes 255
            // and -5 becomes 0.
            image.fade = qBound(0, AttributeValues::ParseInt(value, 255), 255);
        } else if (key == "mask") {
            image.mask = AttributeValues::ParseColor(value);
        } else if (key == "hole") {
            image.hole = AttributeValues::ParseBool(value);
        } else if (key == "xtiled") {
            image.xtiled = AttributeValues::ParseBool(value);
        } else if (key == "ytiled") {
            image.ytiled = AttributeValues::ParseBool(value);
        }
    }
    return image;
}

}  // namespace ui
