(function () {
  __FREEZE_PROTOTYPE__
  (function () {
    function deepFreeze(object) {
      Object.getOwnPropertyNames(object).forEach(function (name) {
        const value = object[name];
        if (value && typeof value === 'object') deepFreeze(value);
      });
      return Object.freeze(object);
    }
    Object.defineProperty(window, '__APPSHELL_PATTERN__', { value: deepFreeze({ pattern: 'brownfield' }) });
  })();
  Object.defineProperty(window, '__APPSHELL_IPC__', {
    value: Object.freeze(function (message) {
      window.__APPSHELL_POST_MESSAGE__(message);
    })
  });
  // Every answer of the shell is one call of this function, with the callback id as a string. It returns
  // nothing, so that no value of the page's goes back to the shell as the script's result.
  Object.defineProperty(window, __REPLY_NAME__, {
    value: Object.freeze(function (id, value) {
      const callback = window['_' + id];
      if (callback) {
        callback(value);
      } else {
        console.warn("[APPSHELL] Couldn't find callback id " + id + ' in window. This happens when the page is ' +
                     'reloaded while the shell is still running an asynchronous operation.');
      }
    })
  });
  // A promise that the shell's reply settles. `send` gets the ids of the two one-time callbacks the
  // reply calls, and `reject` for a message it cannot send; whichever callback runs removes the other.
  // Declared here, in the scope the page API and the core share, and out of the pages' reach.
  function replyPromise(transformCallback, send) {
    return new Promise(function (resolve, reject) {
      const callback = transformCallback(function (result) {
        resolve(result);
        Reflect.deleteProperty(window, '_' + error);
      }, true);
      const error = transformCallback(function (failure) {
        reject(failure);
        Reflect.deleteProperty(window, '_' + callback);
      }, true);
      send(callback, error, reject);
    });
  }
  __GLOBAL_API__
  __CORE__
  (function () {
    // The registry's name stays in this scope, so that the delivery function's source, which any page
    // can read, does not show it.
    const registryName = __REGISTRY_NAME__;
    Object.defineProperty(window, __DELIVERY_NAME__, {
      value: function (eventData) {
        const registry = window[registryName];
        const listeners = (registry && registry[eventData.event]) || [];
        for (let i = listeners.length - 1; i >= 0; i--) {
          const listener = listeners[i];
          if (listener.windowLabel === null || eventData.windowLabel === null ||
              listener.windowLabel === eventData.windowLabel) {
            eventData.id = listener.id;
            listener.handler(eventData);
          }
        }
      }
    });
  })();
  (function () {
    function notify() {
      window.__APPSHELL_INVOKE__('__initialized', { url: window.location.href });
    }
    if (window.ipc) {
      notify();
    } else {
      window.addEventListener('DOMContentLoaded', notify);
    }
  })();
})();
