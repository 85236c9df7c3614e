#pragma once

#include <optional>
#include <string_view>

class QColor;
class QIcon;
class QPainter;
class QRectF;

namespace tarvelin::kit {

/// The icon set: strokes on a 24 × 24 grid.
enum class Icon {
    ArrowLeft,
    ArrowRight,
    ArrowUp,
    BookOpen,
    Bot,
    Boxes,
    Check,
    ChevronDown,
    ChevronRight,
    Circle,
    CircleAlert,
    CircleCheck,
    CircleDot,
    CircleX,
    FileCode,
    FileCog,
    FilePlus,
    Folder,
    FolderOpen,
    Info,
    KeyRound,
    Languages,
    LoaderCircle,
    Lock,
    Pencil,
    Play,
    Plus,
    RefreshCw,
    Search,
    Settings2,
    Square,
    Target,
    Trash,
    TriangleAlert,
    X,
};

/// The icon with a dashed name such as "folder-open", for tables kept below the widgets.
std::optional<Icon> icon_named(std::string_view name);

void paint_icon(QPainter& painter, Icon icon, const QRectF& bounds, const QColor& color);

QIcon application_icon();

} // namespace tarvelin::kit
