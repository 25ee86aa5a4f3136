#pragma once

namespace ui {
class ListContainerElement;
}

// Places child i of a parameter row in column i of the owning list: buttons, check boxes, edit boxes
// and combo boxes centred in both directions by their fixed size; labels across the column less 5
// pixels on each side, centred vertically by their fixed height; other children are left alone.
// Without a list header the row's own arrangement applies.
bool LayoutParameterRowCells(ui::ListContainerElement& row);
