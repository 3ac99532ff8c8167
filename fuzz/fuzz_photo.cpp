// libFuzzer target: ExifInfo over any bytes, as ProcessFile would read them from a file, with
// the debug log off as the rename filters and the tag dialog read. A finding is a crash, a
// sanitizer report, a leak or a hang; the reader itself never fails.

#include "metadata/photo/ExifInfo.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The fuzzer's own bytes, not a copy: an input of tens of megabytes is held once, and a
    // read one byte past its end meets the sanitizer rather than a copy's terminating zero.
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    metadata::ExifInfo info;
    info.setDebugLog(false);
    info.processBytes(input, QStringLiteral("fuzz"));
    // Touch every result so a bad string or dictionary shows up here.
    qsizetype total = info.DebugData.size() + info.ExifError.size() + info.IPTCError.size() + info.XMPMetadata.size();
    for (int i = 0; i < info.ExifDict.count(); ++i)
        total += info.ExifDict.key(i).size() + info.ExifDict.valueAt(i).size();
    for (int i = 0; i < info.IPTCDict.count(); ++i)
        total += info.IPTCDict.key(i).size() + info.IPTCDict.valueAt(i).size();
    return total < 0 ? 1 : 0;
}
