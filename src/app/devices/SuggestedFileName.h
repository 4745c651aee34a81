#pragma once
// The file name a save dialog offers: what is saved (a device's name or code, or the
// window's), the date and time, and the type: "Boiler-2026-12-17-1530.csv".

#include <QDateTime>
#include <QString>

// Characters a file name cannot hold, or that would make it a path, become '_'.
QString SuggestedFileName(const QString& what, const QDateTime& time, const QString& suffix);
