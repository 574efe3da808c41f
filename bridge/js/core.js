(function () {
  // One one-element array, refilled for every id rather than allocated for each.
  const idBuffer = new Uint32Array(1);
  function uid() {
    return window.crypto.getRandomValues(idBuffer)[0];
  }

  function transformCallback(callback, once) {
    // Ids are random, and a page that sends without waiting keeps tens of thousands of callbacks at once,
    // where two draws of the same id are likely. An id that names a property the window already has (a
    // callback still waiting for its answer, or the page's own) is drawn again, so that a callback is
    // never replaced and every answer reaches its own request.
    let identifier = uid();
    while (('_' + identifier) in window) identifier = uid();
    const property = '_' + identifier;
    Object.defineProperty(window, property, {
      value: function (result) {
        if (once) Reflect.deleteProperty(window, property);
        return callback && callback(result);
      },
      writable: false,
      configurable: true
    });
    return identifier;
  }

  const ipcQueue = [];
  let waitingForIpc = false;
  function waitForIpc() {
    if ('__APPSHELL_IPC__' in window) {
      for (const send of ipcQueue.splice(0)) send();
    } else {
      setTimeout(waitForIpc, 50);
    }
  }

  window.__APPSHELL__ = window.__APPSHELL__ || {};
  window.__APPSHELL__.transformCallback = transformCallback;

  window.__APPSHELL_INVOKE__ = function (cmd, args) {
    if (args === undefined) args = {};
    return replyPromise(transformCallback, function (callback, error, reject) {
      if (typeof cmd === 'string') {
        args.cmd = cmd;
      } else if (typeof cmd === 'object') {
        args = cmd;
      } else {
        Reflect.deleteProperty(window, '_' + callback);
        Reflect.deleteProperty(window, '_' + error);
        return reject(new Error('Invalid argument type.'));
      }
      const message = Object.assign({}, args, { callback: callback, error: error });
      const send = function () { window.__APPSHELL_IPC__(message); };
      if (window.__APPSHELL_IPC__) {
        send();
      } else {
        ipcQueue.push(send);
        if (!waitingForIpc) {
          waitingForIpc = true;
          waitForIpc();
        }
      }
    });
  };

  function invokeModule(module, message) {
    return window.__APPSHELL_INVOKE__('appshell', { __appshellModule: module, message: message });
  }

  // Links that would open a new browsing context go to the system's browser instead.
  function openLinks() {
    document.querySelector('body').addEventListener('click', function (event) {
      let target = event.target;
      while (target != null) {
        if (target.matches && target.matches('a')) {
          const href = target.href;
          if (href && ['http://', 'https://', 'mailto:', 'tel:'].some(function (prefix) { return href.startsWith(prefix); }) &&
              target.target === '_blank') {
            invokeModule('Shell', { cmd: 'open', path: href });
            event.preventDefault();
          }
          break;
        }
        target = target.parentElement;
      }
    });
  }
  if (document.readyState === 'complete' || document.readyState === 'interactive') {
    openLinks();
  } else {
    window.addEventListener('DOMContentLoaded', openLinks, true);
  }

  // Elements marked as drag regions move the window; a double click toggles maximize.
  document.addEventListener('mousedown', function (event) {
    const target = event.target;
    if (target && target.hasAttribute && target.hasAttribute('data-appshell-drag-region') && event.buttons === 1) {
      event.preventDefault();
      event.stopImmediatePropagation();
      const type = event.detail === 2 ? '__toggleMaximize' : 'startDragging';
      invokeModule('Window', { cmd: 'manage', data: { cmd: { type: type } } });
    }
  });

  // Notifications go through the shell, which decides the permission.
  let permissionSettable = false;
  let permissionValue = 'default';
  function setNotificationPermission(value) {
    permissionSettable = true;
    window.Notification.permission = value;
    permissionSettable = false;
  }
  function requestPermission() {
    return invokeModule('Notification', { cmd: 'requestNotificationPermission' }).then(function (permission) {
      setNotificationPermission(permission);
      return permission;
    });
  }
  function sendNotification(options) {
    if (typeof options === 'object') Object.freeze(options);
    return invokeModule('Notification', {
      cmd: 'notification',
      options: typeof options === 'string' ? { title: options } : options
    });
  }
  window.Notification = function (title, options) {
    const opts = options || {};
    sendNotification(Object.assign(opts, { title: title }));
  };
  window.Notification.requestPermission = requestPermission;
  Object.defineProperty(window.Notification, 'permission', {
    enumerable: true,
    get: function () { return permissionValue; },
    set: function (value) {
      if (!permissionSettable) throw new Error('Readonly property');
      permissionValue = value;
    }
  });
  invokeModule('Notification', { cmd: 'isNotificationPermissionGranted' }).then(function (granted) {
    setNotificationPermission(granted === null ? 'default' : granted ? 'granted' : 'denied');
  }, function () {});

  window.alert = function (message) {
    invokeModule('Dialog', { cmd: 'messageDialog', message: String(message) }).catch(function () {});
  };
  window.confirm = function (message) {
    return invokeModule('Dialog', { cmd: 'confirmDialog', message: String(message) });
  };
})();
