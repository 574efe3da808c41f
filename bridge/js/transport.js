// The page's end of the message channel. Texts travel as the detail of a DOM event on the top
// document, where the shell's relay (in a script world of its own) hands them to the native side.
Object.defineProperty(window, 'ipc', {
  value: Object.freeze({
    postMessage: function (message) {
      document.dispatchEvent(new CustomEvent('__appshell_ipc__', { detail: message }));
    }
  })
});
window.addEventListener('mousedown', function (event) {
  if (event.buttons === 1) window.ipc.postMessage('__WEBVIEW_LEFT_MOUSE_DOWN__');
});
window.addEventListener('mousemove', function () {
  window.ipc.postMessage('__WEBVIEW_MOUSE_MOVE__');
});
