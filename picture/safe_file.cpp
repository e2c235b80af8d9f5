#include "safe_file.h"

#include "user_error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const char *const WriteError = "ストリームへの書き込みエラー";

UserError cannotCreate(const std::string &fileName)
{
    return UserError("ファイル " + fileName + " を作成できません");
}

ByteSink sinkFor(QFileDevice &file)
{
    return [&file](const char *data, std::size_t size) {
        return file.write(data, qint64(size)) == qint64(size);
    };
}

void writeInPlace(const QString &name, const std::string &fileName,
                  const std::function<void(const ByteSink &)> &write)
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw cannotCreate(fileName);
    write(sinkFor(file));
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw UserError(WriteError);
}

} // namespace

void writeFileSafely(const std::string &fileName,
                     const std::function<void(const ByteSink &)> &write)
{
    const QString name = QString::fromStdString(fileName);
    const QFileInfo info(name);
    if (name.isEmpty() || info.isDir())
        throw cannotCreate(fileName);
    if (info.exists() && !info.isFile())
        return writeInPlace(name, fileName, write);

    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotCreate(fileName);
    write(sinkFor(file)); // on a throw, the unfinished file is discarded
    if (!file.commit())
        throw UserError(WriteError);
}
