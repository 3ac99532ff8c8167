#pragma once
// The filter type codes. A filter row names its type by a caption of the language it was made
// in; frmMain::getFilterIndex maps that caption back to one of these codes.

#include <QtGlobal>

enum FilterType : qint32 {
    ftNotFound = -1,
    ftChangeName = 0,
    ftAddNumbers = 1,
    ftReplaceText = 2,
    ftRemoveText = 3,
    ftAddPrefix = 4,
    ftAddSuffix = 5,
    ftAddDate = 6,
    ftChangeExtension = 7,
    ftUpperCase = 8,
    ftLowerCase = 9,
    ftTitleCase = 10,
    ftAudioTags = 11,
    ftPhotoTags = 12,
    ftClearName = 13,
};
