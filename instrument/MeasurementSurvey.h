#pragma once
// All the measurements the instrument holds at a glance: each one it can select (1 to 10) is
// selected and read exactly as browsing to it would, one at a time, so that the caller decides
// between two readings whether to go on (the operator may stop it) and may run each reading on a
// thread of its own. The measurements above 10 cannot be selected and are listed as such.

#include "InstrumentSession.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace instrument {

// The instrument has a selection character for the measurements 1 to 10 only.
constexpr std::int32_t SelectableMeasurements = 10;

inline const QString NotSelectableText = QStringLiteral("Kan inte väljas i instrumentet");
inline const QString NotReadText = QStringLiteral("Inte läst");
inline const QString CountUnknownText =
    QStringLiteral("Klicka på Anslut instrument först: antalet mätningar är inte känt sedan "
                   "minnet raderades.");

struct SurveyRow {
    std::int32_t measNr = 0;
    bool selectable = true;
    // What the selection brought; empty until the measurement was read.
    std::optional<SelectionResult> selection;
};

class MeasurementSurvey {
public:
    // Takes the count the session's last Connect found; none while the count is not known.
    explicit MeasurementSurvey(InstrumentSession& session);

    // Nothing is read: the instrument's memory was erased since the count was read.
    bool CountUnknown() const { return countUnknown_; }
    std::int32_t Count() const { return static_cast<std::int32_t>(rows_.size()); }
    std::int32_t ToRead() const { return toRead_; }
    std::int32_t ReadSoFar() const { return readSoFar_; }
    bool Finished() const { return readSoFar_ >= toRead_; }
    // The measurement ReadNext selects, 0 when finished.
    std::int32_t NextNr() const { return Finished() ? 0 : readSoFar_ + 1; }

    // Selects and reads the next measurement; returns what the debug log gets of it. Does nothing
    // when finished.
    Exchange ReadNext();

    // One row per measurement the instrument holds, 1 to Count().
    const std::vector<SurveyRow>& Rows() const { return rows_; }

private:
    InstrumentSession& session_;
    bool countUnknown_;
    std::vector<SurveyRow> rows_;
    std::int32_t toRead_ = 0;
    std::int32_t readSoFar_ = 0;
};

// What a row says in place of the measurement time: empty for a record read whole.
QString RowMessage(const SurveyRow& row);

} // namespace instrument
