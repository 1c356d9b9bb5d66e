#pragma once

#include <QFile>
#include <QString>

namespace orvanta {

// Files that hold personal data (logs, preferences) are the user's alone.
inline constexpr QFileDevice::Permissions kOwnerOnlyFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Creates the folder, with its missing parents, readable by its owner only (0700); a folder
// that already exists is given those rights too, its parents are left as they are. Answers
// whether the folder exists afterwards.
bool makePrivateFolder(const QString& path);

// Opens the file for appending, creating it owner-only (0600) when absent and taking the
// rights of others away from an existing one.
bool openPrivateFileForAppend(QFile& file);

} // namespace orvanta
