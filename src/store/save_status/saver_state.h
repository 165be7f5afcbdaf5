#pragma once

// The take saver as its views read it: its state for the rows and tabs `take_save_rows` derives,
// and the saver's signals a view refreshes on. Main thread only.

#include "store/save_status/take_save_rows.h"
#include "store/sketches/take_saver.h"

#include <QObject>

namespace sorv {

SaverState saverState(const TakeSaver& saver);

// Connects `refresh` of `model` to every change of `saver` a view shows; nothing without a saver.
template <typename Model>
void followSaver(TakeSaver* saver, Model* model, void (Model::*refresh)())
{
    if (!saver)
        return;
    QObject::connect(saver, &TakeSaver::flightsChanged, model, refresh);
    QObject::connect(saver, &TakeSaver::savingChanged, model, refresh);
    QObject::connect(saver, &TakeSaver::progressChanged, model, refresh);
    QObject::connect(saver, &TakeSaver::unsavedChanged, model, refresh);
    QObject::connect(saver, &TakeSaver::lostChanged, model, refresh);
}

} // namespace sorv
