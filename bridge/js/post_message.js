Object.defineProperty(window, '__APPSHELL_POST_MESSAGE__', {
  value: function (message) {
    window.ipc.postMessage(JSON.stringify(message, function (_key, value) {
      return value instanceof Map ? Object.fromEntries(value.entries()) : value;
    }));
  }
});
