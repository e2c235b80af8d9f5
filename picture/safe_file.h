#pragma once

#include "bmp_encoder.h"

#include <functional>
#include <string>

// Writes a file under exactly this name (UTF-8) through `write`, replacing any file of that name
// only once everything is written: on a failure the earlier file stays as it was and nothing
// partial is left. A device or pipe, which cannot be replaced, is written in place.
// Throws UserError "ファイル <name> を作成できません" when the file cannot be created and
// "ストリームへの書き込みエラー" when a write falls short; `write` may throw as well.
void writeFileSafely(const std::string &fileName,
                     const std::function<void(const ByteSink &)> &write);
