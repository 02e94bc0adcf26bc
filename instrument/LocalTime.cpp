#include "LocalTime.h"

#include "Commands.h"

namespace instrument {

QDate DateOf(const LocalDateTime& time) {
    return {time.year, time.month, time.day};
}

QString DateTimeTextOf(const LocalDateTime& time) {
    return protocol::DateTimeText(DateOf(time), time.hour, time.minute);
}

} // namespace instrument
