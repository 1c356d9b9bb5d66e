#pragma once

#include <QString>

namespace orvanta {

// "il y a" and the French phrase of the time elapsed since momentMs ("il y a environ une heure").
QString frenchRelativeTime(qint64 momentMs, qint64 nowMs);

} // namespace orvanta
