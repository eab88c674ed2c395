/*
 * Writes the explained pixel to a file as a diagram, as JSON or as a picture of the preview. ask()
 * gets the file name from the user and passes it to save(), which makes the bytes in memory and
 * writes them in one place. A failure comes back as text, which ask() shows.
 */
#include "ui/ExplanationExport.h"

#include "io/AtomicFile.h"
#include "render/ExplanationJson.h"
#include "render/PixelExplanation.h"
#include "render/RayTreeDiagram.h"
#include "ui/GLWidget.h"
#include "ui/RaytracingArea.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QMessageBox>

ExplanationExport::ExplanationExport(RaytracingArea* view, GLWidget* preview, QWidget* parent)
    : QObject(parent), view_(view), preview_(preview), parent_(parent) {}

QString ExplanationExport::save(ExplanationPanel::Export what, const QString& path) const {
    // Fetched afresh and not passed in by ask(), whose dialog lets events run in between.
    const PixelExplanation* e = view_->explanation();
    if (!e)
        return tr("No pixel is explained.");
    std::string bytes;
    switch (what) {
    case ExplanationPanel::Export::Diagram:
        bytes = RayTreeDiagram(*e, *view_->scene(), view_->tracer()->camera).svg();
        break;
    case ExplanationPanel::Export::Json:
        bytes = explanationJson(*e);
        break;
    case ExplanationPanel::Export::Preview: {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(preview_->grabFramebuffer()))
            return writer.errorString();
        // The length is given because PNG data contains zero bytes, at which a plain C string
        // would end.
        bytes.assign(png.constData(), std::size_t(png.size()));
        break;
    }
    }
    return QString::fromLocal8Bit(AtomicFile::save(QFile::encodeName(path).toStdString(), bytes));
}

void ExplanationExport::ask(ExplanationPanel::Export what) {
    const PixelExplanation* e = view_->explanation();
    if (!e)
        return;
    const struct {
        const char* title;
        const char* suffix;
        const char* filter;
    } kinds[] = {{"Export Diagram", "svg", "SVG drawings (*.svg)"},
                 {"Export Preview", "png", "PNG images (*.png)"},
                 {"Export Explanation", "json", "JSON files (*.json)"}};
    // Indexed by the enum's value, so the rows must stand in the enum's order.
    const auto& kind = kinds[int(what)];
    // Column 12 and row 34 give "pixel-12-34.svg" for a diagram.
    const QString name =
        QStringLiteral("pixel-%1-%2.%3").arg(e->column).arg(e->row).arg(QLatin1String(kind.suffix));
    const QString folder = view_->dialogFolder();
    const QString file = QFileDialog::getSaveFileName(
        parent_, tr(kind.title), folder.isEmpty() ? name : folder + QLatin1Char('/') + name,
        tr(kind.filter));
    if (file.isEmpty())
        return;
    // Kept before saving, so the next dialog opens in this folder even if the save fails.
    view_->setDialogFolder(QFileInfo(file).absolutePath());
    const QString why = save(what, file);
    if (why.isEmpty())
        return;
    QMessageBox box(QMessageBox::Warning, tr(kind.title), tr("The file could not be saved."),
                    QMessageBox::Cancel, parent_);
    box.setInformativeText(why);
    box.exec();
}
