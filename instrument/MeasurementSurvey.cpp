#include "MeasurementSurvey.h"

#include "MeasurementDisplay.h"

#include <algorithm>

namespace instrument {

MeasurementSurvey::MeasurementSurvey(InstrumentSession& session)
    : session_(session), countUnknown_(!session.CountKnown()) {
    // After the memory was erased the old count would read emptied places as measurements.
    const std::int32_t count = countUnknown_ ? 0 : std::max<std::int32_t>(session.MeasCount(), 0);
    toRead_ = std::min(count, SelectableMeasurements);
    rows_.resize(static_cast<std::size_t>(count));
    for (std::int32_t nr = 1; nr <= count; ++nr) {
        rows_[static_cast<std::size_t>(nr - 1)].measNr = nr;
        rows_[static_cast<std::size_t>(nr - 1)].selectable = nr <= SelectableMeasurements;
    }
}

Exchange MeasurementSurvey::ReadNext() {
    if (Finished()) {
        return {};
    }
    const std::int32_t nr = NextNr();
    // Reading the list is no browsing: the window still shows its measurement and steps on from
    // it, whenever the reading stops.
    Exchange exchange = session_.ReadMeasurement(nr);
    rows_[static_cast<std::size_t>(nr - 1)].selection = exchange.selection;
    ++readSoFar_;
    return exchange;
}

QString RowMessage(const SurveyRow& row) {
    if (!row.selectable) {
        return NotSelectableText;
    }
    if (!row.selection) {
        return NotReadText;
    }
    return MessageFor(row.selection->kind);
}

} // namespace instrument
