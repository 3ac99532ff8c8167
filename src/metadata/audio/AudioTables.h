#pragma once
// The two lookup tables that every AudioMetaData object shares: genre number to genre name
// (the ID3v1 list 0 to 79 and its common extension 80 to 125) and ID3v2 picture type to its
// description. Each is built once, on first use, under the C++ guarantee for function-local
// statics, so no thread ever sees a half-built table; afterwards they are only read.

#include <QMap>
#include <QString>

namespace metadata::AudioTables {

const QMap<qint32, QString>& genres();
const QMap<qint32, QString>& pictureTypes();

} // namespace metadata::AudioTables
