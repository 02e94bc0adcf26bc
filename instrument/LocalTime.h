#pragma once
// The platform's clock in the texts the program uses.

#include "Platform.h"

#include <QDate>
#include <QString>

namespace instrument {

QDate DateOf(const LocalDateTime& time);
// YYYY-MM-DD HH:MM, what the instrument takes as its clock.
QString DateTimeTextOf(const LocalDateTime& time);

} // namespace instrument
