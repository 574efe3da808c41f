/*
 * Hands closures from other threads to the default GLib main context. post() appends under the
 * mutex and wakes the loop; prepare() and check() ask pending(), and dispatch() runs drain().
 * close() takes the same mutex, so a post is either queued before it or refused.
 */
#include "platform/gtk/main_queue.hpp"

namespace velmora::platform::gtk {

// GLib allocates this whole struct but sees only a GSource, so base must stay first for the casts
// to hold.
struct MainQueue::Source {
  GSource base;
  MainQueue* queue;
};

GSourceFuncs MainQueue::funcs_ = {&MainQueue::prepare, &MainQueue::check, &MainQueue::dispatch, nullptr, nullptr,
                                  nullptr};

MainQueue::MainQueue() {
  source_ = g_source_new(&funcs_, sizeof(Source));
  reinterpret_cast<Source*>(source_)->queue = this;
  g_source_set_name(source_, "velmora main queue");
  g_source_attach(source_, nullptr);
}

MainQueue::~MainQueue() {
  g_source_destroy(source_);
  g_source_unref(source_);
}

bool MainQueue::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    tasks_.push_back(std::move(task));
  }
  // prepare() sets no timeout, so a sleeping loop would not notice the closure without this.
  g_main_context_wakeup(nullptr);
  return true;
}

void MainQueue::close() {
  // Declared before the lock, so the closures are destroyed after the mutex is released; one whose
  // destructor posts would otherwise deadlock.
  std::deque<std::function<void()>> dropped;
  std::lock_guard lock(mutex_);
  closed_ = true;
  dropped.swap(tasks_);
}

bool MainQueue::pending() {
  std::lock_guard lock(mutex_);
  return !tasks_.empty();
}

void MainQueue::drain() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(tasks_);
  }
  // Closures posted while this batch runs wait for the next dispatch, behind the batch.
  for (auto& task : batch) task();
}

gboolean MainQueue::prepare(GSource* source, gint* timeout) {
  *timeout = -1;
  return reinterpret_cast<Source*>(source)->queue->pending();
}

gboolean MainQueue::check(GSource* source) { return reinterpret_cast<Source*>(source)->queue->pending(); }

gboolean MainQueue::dispatch(GSource* source, GSourceFunc, gpointer) {
  reinterpret_cast<Source*>(source)->queue->drain();
  return G_SOURCE_CONTINUE;
}

}  // namespace velmora::platform::gtk
