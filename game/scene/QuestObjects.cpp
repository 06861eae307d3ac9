// Making scene objects and cutting an object into pieces.
#include "engine/foundation/Common.h"
#include "engine/graphics/MemoryImage.h"
#include "game/scene/GameApp.h"
#include "game/script/Quest.h"

#include <cstdint>

namespace Vell {

int Quest::MakeObject(const std::string& imageFile, const std::string& name, bool bit32, bool privateImage) {
    if (mObjectCount >= kMaxObjects) {
        // The table is full: nothing is made or overwritten, and "it" names the null object.
        ReportError("Warning: Max number of objects reached!");
        mItObject = 0;
        return 0;
    }
    const int slot = mObjectCount;
    QuestObject& object = mObjects[static_cast<size_t>(slot)];
    object.Reset(slot);
    object.mLastTransformFrame = mUpdateCount;
    std::string path;
    if (!imageFile.empty() && ScriptFilePath(imageFile, FileRoot::Scene, path)) {
        QuestImage* entry = privateImage ? LoadPrivateImage(path, bit32) : LoadImage(path, bit32);
        object.SetImage(entry ? entry->mImage.get() : nullptr);
        object.mPrivateImage = privateImage && entry;
    }
    object.mName = name;
    object.mLabel = name;
    if (!name.empty() && name[0] == '_')
        ReportError(StrFormat("Object name must not start with '_'.Found: %s.", name.c_str()));
    if (!name.empty() && name[0] == '$')
        ReportError(StrFormat("Object name must not start with '$'. Found: %s.", name.c_str()));
    mObjZBuf[static_cast<size_t>(slot)] = &object;
    mItObject = slot;
    mObjectMap[name] = slot;
    NoteNameMade(name);
    ++mObjectCount;
    if (mObjectCount == kMaxObjects) ReportError("Warning: Max number of objects reached!");
    return 0;
}

void Quest::SliceObject(int index, int rows, int columns) {
    if (index < 1 || index >= mObjectCount || rows < 1 || columns < 1) return;
    QuestObject& whole = mObjects[static_cast<size_t>(index)];
    Image* image = whole.mImage;
    if (!image) return;
    const int64_t width = image->GetWidth(), height = image->GetHeight();
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            const int x0 = static_cast<int>(j * width / columns), x1 = static_cast<int>((j * width + width) / columns);
            const int y0 = static_cast<int>(i * height / rows), y1 = static_cast<int>((i * height + height) / rows);
            const std::string name = StrFormat("%s_%02d_%02d", whole.mName.c_str(), i, j);
            const int before = mObjectCount;
            MakeObject(std::string(), name, false, false);
            if (mObjectCount == before) return;
            QuestObject& piece = mObjects[static_cast<size_t>(mItObject)];
            // Pieces are owned by the image table, so they go with the scene like every other picture.
            QuestImage* entry = AddImageEntry(CopyImagePart(image, Rect(x0, y0, x1 - x0, y1 - y0)), "|slice|" + name);
            if (!entry) return;
            piece.SetImage(entry->mImage.get());
            piece.mX = x0;
            piece.mY = y0;
            piece.mParent = index;
            piece.mAlphaSource = whole.mAlphaSource;
        }
    }
    // The pieces show the picture now; the former image stays in the table until the scene unloads.
    whole.mImage = nullptr;
}

} // namespace Vell
