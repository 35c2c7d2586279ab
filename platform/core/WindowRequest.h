#pragma once

class QWidget;

namespace hlm {

// The request of a window that is handed nothing but its owner: opening it
// gives the window made, not yet shown. Tag tells such windows apart, as the
// module registry keys windows by the type of their request:
//   using TMarketingRequest = TOwnedWindowRequest<struct TMarketingTag>;
template <class Tag>
struct TOwnedWindowRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
};

} // namespace hlm
