#pragma once

#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QSettings;

/// What the window remembers between runs, over one QSettings: by default the
/// program's store (organisation "Raytracing", application "Application
/// Example", Qt's native format), for tests any QSettings handed in. Every
/// key is named and typed here only. A value never written, or one of the
/// wrong type, reads as absent (or as its stated default), so that a fresh
/// start keeps the window's specified start for everything not remembered.
class SettingsStore {
public:
    /// The program's store.
    SettingsStore();
    /// The store `settings` stands for (an INI file of a test, say).
    explicit SettingsStore(std::unique_ptr<QSettings> settings);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    static constexpr const char* kOrganisation = "Raytracing";
    static constexpr const char* kApplication = "Application Example";

    /// The window's place and size; (200, 200) and 800 x 800 unless written.
    QPoint windowPos() const;
    QSize windowSize() const;
    void setWindowGeometry(const QPoint& pos, const QSize& size);
    /// QMainWindow::saveState of the panels; empty unless written.
    QByteArray panelLayout() const;
    void setPanelLayout(const QByteArray& state);

    /// The folder the file dialogs start in; empty unless written.
    QString lastFolder() const;
    void setLastFolder(const QString& folder);
    /// The scene files read last, newest first.
    QStringList recentScenes() const;
    void setRecentScenes(const QStringList& files);

    /// The last settings of a trace, each absent until first written: the
    /// image's side, the recursion depth, the samples per pixel side, the
    /// accelerator by its label in the window ("KD-Tree") and the view by its
    /// name ("cost"). Numbers below 1 read as absent; their upper bounds are
    /// the window's to check.
    std::optional<int> imageSize() const;
    void setImageSize(int side);
    std::optional<int> recursionDepth() const;
    void setRecursionDepth(int depth);
    std::optional<int> samples() const;
    void setSamples(int perSide);
    std::optional<QString> accelerator() const;
    void setAccelerator(const QString& label);
    std::optional<QString> view() const;
    void setView(const QString& name);
    /// The cost view's scale as its field reads ("auto", "60"); absent unless written.
    std::optional<QString> costScale() const;
    void setCostScale(const QString& text);

    /// The View menu's options, each off (false) unless written.
    bool keepAspectRatio() const;
    void setKeepAspectRatio(bool on);
    bool timingInStatusBar() const;
    void setTimingInStatusBar(bool on);
    bool rayDisplayColours() const;
    void setRayDisplayColours(bool on);
    /// How much larger presentation mode draws the panels' type, from
    /// kLeastTextScale to kMostTextScale; kDefaultTextScale unless written,
    /// and clamped into the range when read.
    double presentationTextScale() const;
    void setPresentationTextScale(double scale);
    static constexpr double kLeastTextScale = 1.0;
    static constexpr double kMostTextScale = 3.0;
    static constexpr double kDefaultTextScale = 1.5;

    /// Live Trace (the Action menu's): off unless written.
    bool liveTrace() const;
    void setLiveTrace(bool on);

    /// Writes what is pending to the store's file.
    void sync();

private:
    std::optional<int> positive(const char* key) const;
    bool flag(const char* key) const;
    std::optional<QString> text(const char* key) const;

    std::unique_ptr<QSettings> settings_;
};
