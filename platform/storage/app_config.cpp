/*
 * Reads the application's JSON settings at the first call of current() and keeps them for later
 * calls. The user's file is tried first; if it is absent or unusable, the file built into the
 * resources takes its place, and the reason travels with the resulting configuration. A file is
 * accepted whole or not at all, so one wrong value rejects all of it.
 */
#include "platform/storage/app_config.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>

#include <optional>

namespace orvanta {

namespace {
// Empty until the first load; current() and reload() share it.
std::optional<AppConfig>& slot()
{
    static std::optional<AppConfig> config;
    return config;
}

// Where a parse error stands, in words.
QString parseFailure(const QJsonParseError& error, qsizetype size)
{
    switch (error.error) {
    case QJsonParseError::UnterminatedObject:
    case QJsonParseError::UnterminatedArray:
    case QJsonParseError::UnterminatedString:
        return QStringLiteral("il s'arrête avant la fin (fichier tronqué ?)");
    default:
        break;
    }
    // Other errors can also stand at the end of the input: in a 12-byte file, offset 12 counts as
    // truncated, while offset 4 is reported as character 5, since offsets start at 0.
    if (error.offset >= size) {
        return QStringLiteral("il s'arrête avant la fin (fichier tronqué ?)");
    }
    return QStringLiteral("erreur de syntaxe JSON au caractère %1").arg(error.offset + 1);
}

// Every section is an object and every value in it a text.
QString typeFailure(const QJsonObject& root)
{
    // Stops at the first mismatch and names it: {"a": {"b": 3}} reports « a.b ». Numbers, booleans
    // and null are refused as values, and an empty text means that everything fits.
    for (auto section = root.constBegin(); section != root.constEnd(); ++section) {
        if (!section.value().isObject()) {
            return QStringLiteral("« %1 » devrait être un objet").arg(section.key());
        }
        const QJsonObject values = section.value().toObject();
        for (auto value = values.constBegin(); value != values.constEnd(); ++value) {
            if (!value.value().isString()) {
                return QStringLiteral("« %1.%2 » devrait être un texte")
                    .arg(section.key(), value.key());
            }
        }
    }
    return {};
}

AppConfig load()
{
    const QString userPath = AppConfig::userFilePath();
    QString problem;
    const QFileInfo userFile(userPath);
    // exists() follows links and is false for a broken one, so the link test makes that case a
    // reported problem. A file that is simply absent gives no warning.
    if (userFile.exists() || userFile.isSymLink()) {
        if (std::optional<QJsonObject> root = AppConfig::readFile(userPath, &problem)) {
            return AppConfig::fromJson(*root, userPath);
        }
        qWarning().noquote() << problem;
    }
    const QString shipped = QStringLiteral(":/config/orvanta.json");
    QString shippedProblem;
    const std::optional<QJsonObject> root = AppConfig::readFile(shipped, &shippedProblem);
    // The user's file is the one they can correct, so its problem takes precedence over the
    // shipped file's. If neither can be read, the root is empty and every lookup gives an empty
    // text.
    return AppConfig::fromJson(root.value_or(QJsonObject{}), shipped,
                               problem.isEmpty() ? shippedProblem : problem);
}
} // namespace

QString AppConfig::userFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("orvanta.json"));
}

const AppConfig& AppConfig::current()
{
    if (!slot()) {
        slot() = load();
    }
    return *slot();
}

void AppConfig::reload()
{
    // Assigns into the same slot, so references obtained from current() stay valid and show the
    // new values.
    slot() = load();
}

// Gives the root object, or nullopt with a full sentence in problem. The pointer must not be null,
// since failures write through it unchecked; on success it is left untouched.
std::optional<QJsonObject> AppConfig::readFile(const QString& path, QString* problem)
{
    const QString intro =
        QStringLiteral("Le fichier de configuration « %1 » n'est pas utilisable : ").arg(path);
    const QString outro = QStringLiteral(". Les réglages par défaut sont utilisés à sa place.");
    const QFileInfo info(path);
    if (info.isDir()) {
        *problem = intro + QStringLiteral("c'est un dossier, pas un fichier") + outro;
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = intro +
                   (info.exists() && !info.isReadable()
                        ? QStringLiteral("vous n'avez pas le droit de le lire")
                        : QStringLiteral("il ne peut pas être lu (%1)").arg(file.errorString())) +
                   outro;
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        *problem = intro + parseFailure(error, bytes.size()) + outro;
        return std::nullopt;
    }
    // Valid JSON can also be an array such as [1], which has no sections to look up.
    if (!document.isObject()) {
        *problem = intro + QStringLiteral("il doit contenir un objet JSON") + outro;
        return std::nullopt;
    }
    const QString wrongType = typeFailure(document.object());
    if (!wrongType.isEmpty()) {
        *problem = intro + wrongType + outro;
        return std::nullopt;
    }
    return document.object();
}

AppConfig AppConfig::fromJson(const QJsonObject& root, const QString& source,
                              const QString& problem)
{
    AppConfig config;
    config.m_root = root;
    config.m_source = source;
    config.m_problem = problem;
    return config;
}

// A missing section or key gives an empty text, the same as a value that is present but empty.
QString AppConfig::string(const QString& sectionName, const QString& key) const
{
    return section(sectionName).value(key).toString();
}

QJsonObject AppConfig::section(const QString& sectionName) const
{
    return m_root.value(sectionName).toObject();
}

} // namespace orvanta
