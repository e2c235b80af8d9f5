#include "picture_file.h"

#include "bmp_encoder.h"
#include "raster.h"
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

// A device or pipe cannot be replaced by a new file, so it is written in place.
void writeInPlace(const Raster &raster, const QString &name, const std::string &fileName)
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw cannotCreate(fileName);
    encodeBmp(raster, sinkFor(file));
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw UserError(WriteError);
}

} // namespace

void savePicture(const Raster &raster, const std::string &fileName)
{
    const QString name = QString::fromStdString(fileName);
    const QFileInfo info(name);
    if (name.isEmpty() || info.isDir())
        throw cannotCreate(fileName);
    if (info.exists() && !info.isFile())
        return writeInPlace(raster, name, fileName);

    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotCreate(fileName);
    encodeBmp(raster, sinkFor(file)); // on a throw, the unfinished file is discarded
    if (!file.commit())
        throw UserError(WriteError);
}
