#pragma once

// The module drawn as the unfolded net of its six faces, each labelled with the axis it puts up
// (+Z ... -Y): faces done in green, the one to put up next framed and highlighted.

#include <QVector>
#include <QWidget>
#include <optional>

class ModuleFacesView : public QWidget {
    Q_OBJECT
public:
    explicit ModuleFacesView(QWidget* parent = nullptr);

    // done: one flag per face in BenchCalibration's order; next: the face asked for.
    void setFaces(const QVector<bool>& done, std::optional<int> next);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<bool> m_done;
    std::optional<int> m_next;
};
