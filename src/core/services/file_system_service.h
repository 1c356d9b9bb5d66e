#pragma once

#include <QCoroTask>
#include <QString>

namespace orvanta {

class FileSystemService {
public:
    // Opens a folder in the desktop's file manager ("xdg-open" with the path as one argument).
    static QCoro::Task<> openDirectoryInFileManager(QString path);
    // The program used to open folders and files; tests point it elsewhere.
    static QString openCommand();
    static void setOpenCommandForTesting(const QString& program);
};

} // namespace orvanta
