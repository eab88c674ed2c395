/*
 * Reads and writes the window's remembered values through one QSettings object that the store
 * owns. Each setter writes its value as given; checks happen on reading, where positive(), text()
 * and flag() turn what was found into a number, a text or a switch. A value out of range can thus
 * be in the store without reaching a caller of the checked getters.
 */
#include "ui/SettingsStore.h"

#include <QSettings>
#include <algorithm>
#include <cmath>

namespace {
// The keys: the window's place and size keep the names they always had.
const char* const kPos = "pos";
const char* const kSize = "size";
// The texts are the names under which existing stores hold their values: after a change to one,
// the value saved under the old name is no longer found.
const char* const kPanelLayout = "panelLayout";
const char* const kLastFolder = "lastFolder";
const char* const kRecentScenes = "recentScenes";
const char* const kImageSize = "imageSize";
const char* const kRecursionDepth = "recursionDepth";
const char* const kSamples = "samples";
const char* const kAccelerator = "accelerator";
const char* const kView = "view";
const char* const kCostScale = "costScale";
const char* const kKeepAspectRatio = "keepAspectRatio";
const char* const kTimingInStatusBar = "timingInStatusBar";
const char* const kRayDisplayColours = "rayDisplayColours";
const char* const kPresentationTextScale = "presentationTextScale";
const char* const kLiveTrace = "liveTrace";
} // namespace

SettingsStore::SettingsStore()
    : settings_(
          std::make_unique<QSettings>(QLatin1String(kOrganisation), QLatin1String(kApplication))) {}

SettingsStore::SettingsStore(std::unique_ptr<QSettings> settings)
    : settings_(std::move(settings)) {}

// Defined here because std::unique_ptr needs the complete QSettings to delete it, and the header
// only declares that class.
SettingsStore::~SettingsStore() = default;

QPoint SettingsStore::windowPos() const {
    return settings_->value(QLatin1String(kPos), QPoint(200, 200)).toPoint();
}

QSize SettingsStore::windowSize() const {
    return settings_->value(QLatin1String(kSize), QSize(800, 800)).toSize();
}

void SettingsStore::setWindowGeometry(const QPoint& pos, const QSize& size) {
    settings_->setValue(QLatin1String(kPos), pos);
    settings_->setValue(QLatin1String(kSize), size);
}

QByteArray SettingsStore::panelLayout() const {
    // A missing key gives an invalid QVariant, which converts to an empty array; the folder and
    // the recent scenes come out empty in the same way.
    return settings_->value(QLatin1String(kPanelLayout)).toByteArray();
}

void SettingsStore::setPanelLayout(const QByteArray& state) {
    settings_->setValue(QLatin1String(kPanelLayout), state);
}

QString SettingsStore::lastFolder() const {
    return settings_->value(QLatin1String(kLastFolder)).toString();
}

void SettingsStore::setLastFolder(const QString& folder) {
    settings_->setValue(QLatin1String(kLastFolder), folder);
}

QStringList SettingsStore::recentScenes() const {
    return settings_->value(QLatin1String(kRecentScenes)).toStringList();
}

void SettingsStore::setRecentScenes(const QStringList& files) {
    settings_->setValue(QLatin1String(kRecentScenes), files);
}

// An INI file hands numbers back as text, so the conversion decides: "256" reads as 256, while
// "abc" fails in toInt() and "0" fails the lower bound, and both read as absent.
std::optional<int> SettingsStore::positive(const char* key) const {
    const QVariant v = settings_->value(QLatin1String(key));
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!v.isValid() || !ok || n < 1)
        return std::nullopt;
    return n;
}

std::optional<QString> SettingsStore::text(const char* key) const {
    const QVariant v = settings_->value(QLatin1String(key));
    // Validity tells a missing key from an empty text; an empty text that was written is returned
    // as a value.
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

bool SettingsStore::flag(const char* key) const {
    // QVariant turns the texts "false" and "0" and an empty one into false and other texts into
    // true, so a switch kept as text in an INI file reads back correctly.
    return settings_->value(QLatin1String(key), false).toBool();
}

std::optional<int> SettingsStore::imageSize() const {
    return positive(kImageSize);
}

void SettingsStore::setImageSize(int side) {
    // Not checked here: a 0 would be stored and then read as absent by imageSize(). The depth and
    // the samples behave alike.
    settings_->setValue(QLatin1String(kImageSize), side);
}

std::optional<int> SettingsStore::recursionDepth() const {
    return positive(kRecursionDepth);
}

void SettingsStore::setRecursionDepth(int depth) {
    settings_->setValue(QLatin1String(kRecursionDepth), depth);
}

std::optional<int> SettingsStore::samples() const {
    return positive(kSamples);
}

void SettingsStore::setSamples(int perSide) {
    settings_->setValue(QLatin1String(kSamples), perSide);
}

std::optional<QString> SettingsStore::accelerator() const {
    // The label comes back as stored, without a check that such an accelerator exists; the caller
    // must cope with one it does not know. The same holds for the view's name.
    return text(kAccelerator);
}

void SettingsStore::setAccelerator(const QString& label) {
    settings_->setValue(QLatin1String(kAccelerator), label);
}

std::optional<QString> SettingsStore::view() const {
    return text(kView);
}

void SettingsStore::setView(const QString& name) {
    settings_->setValue(QLatin1String(kView), name);
}

std::optional<QString> SettingsStore::costScale() const {
    // Read as text because positive() would reject "auto".
    return text(kCostScale);
}

// Inside this method the parameter hides the member function text().
void SettingsStore::setCostScale(const QString& text) {
    settings_->setValue(QLatin1String(kCostScale), text);
}

bool SettingsStore::keepAspectRatio() const {
    return flag(kKeepAspectRatio);
}

void SettingsStore::setKeepAspectRatio(bool on) {
    settings_->setValue(QLatin1String(kKeepAspectRatio), on);
}

bool SettingsStore::timingInStatusBar() const {
    return flag(kTimingInStatusBar);
}

void SettingsStore::setTimingInStatusBar(bool on) {
    settings_->setValue(QLatin1String(kTimingInStatusBar), on);
}

bool SettingsStore::rayDisplayColours() const {
    return flag(kRayDisplayColours);
}

void SettingsStore::setRayDisplayColours(bool on) {
    settings_->setValue(QLatin1String(kRayDisplayColours), on);
}

double SettingsStore::presentationTextScale() const {
    bool ok = false;
    const double s = settings_->value(QLatin1String(kPresentationTextScale)).toDouble(&ok);
    // A missing key fails the conversion and gives 1.5. The finite test is needed as well, since
    // std::clamp() would pass NaN through. Finite values are clamped: 5 reads as 3 and 0.5 as 1.
    if (!ok || !std::isfinite(s))
        return kDefaultTextScale;
    return std::clamp(s, kLeastTextScale, kMostTextScale);
}

void SettingsStore::setPresentationTextScale(double scale) {
    settings_->setValue(QLatin1String(kPresentationTextScale), scale);
}

bool SettingsStore::liveTrace() const {
    return flag(kLiveTrace);
}

void SettingsStore::setLiveTrace(bool on) {
    settings_->setValue(QLatin1String(kLiveTrace), on);
}

void SettingsStore::sync() {
    // QSettings also writes on its own, at intervals and when destroyed; calling this makes it
    // happen now, and takes in what other processes have changed in the store.
    settings_->sync();
}
