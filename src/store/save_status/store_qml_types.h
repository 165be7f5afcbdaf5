#pragma once

// The take-save status's types as the module "Sorv.Store" shows them to QML: the status line's
// model (TakeSaveStatusModel), which the recording screen's status stack hands its line.

#include "store/save_status/take_save_status_model.h"

#include <QtQml/qqml.h>

namespace sorv {

struct TakeSaveStatusModelQml {
    Q_GADGET
    QML_FOREIGN(sorv::TakeSaveStatusModel)
    QML_NAMED_ELEMENT(TakeSaveStatusModel)
    QML_UNCREATABLE("made by the recording screen's status")
};

} // namespace sorv
