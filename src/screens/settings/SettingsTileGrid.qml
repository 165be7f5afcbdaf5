import QtQuick

// A grid of cells at least `minimumCell` wide, as many to a row as fit, sharing the row's width;
// `columns` fixes the count instead (the paired tiles).
Grid {
    id: root

    property real minimumCell: 74
    property int fixedColumns: 0
    readonly property real cellWidth: (width - (columns - 1) * columnSpacing) / columns

    columns: fixedColumns > 0 ? fixedColumns : Math.max(1, Math.floor((width + columnSpacing) / (minimumCell + columnSpacing)))
}
