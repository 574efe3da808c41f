// The page API object. Every function speaks to the shell through __APPSHELL_IPC__ only.
const transformCallback = function (callback, once) {
  return window.__APPSHELL__.transformCallback(callback, once);
};

function invoke(cmd, args) {
  if (args === undefined) args = {};
  return replyPromise(transformCallback, function (callback, error) {
    window.__APPSHELL_IPC__(Object.assign({ cmd: cmd, callback: callback, error: error }, args));
  });
}

function invokeModule(module, message) {
  return invoke('appshell', { __appshellModule: module, message: message });
}

function convertFileSrc(filePath, protocol) {
  if (protocol === undefined) protocol = 'asset';
  const path = encodeURIComponent(filePath);
  return navigator.userAgent.includes('Windows')
    ? 'https://' + protocol + '.localhost/' + path
    : protocol + '://localhost/' + path;
}

// ---- event ----
function unlisten(event, eventId) {
  return invokeModule('Event', { cmd: 'unlisten', event: event, eventId: eventId });
}

function listen(event, handler, windowLabel) {
  if (windowLabel === undefined) windowLabel = null;
  return invokeModule('Event', {
    cmd: 'listen',
    event: event,
    windowLabel: windowLabel,
    handler: transformCallback(handler)
  }).then(function (eventId) {
    return function () { return unlisten(event, eventId); };
  });
}

function once(event, handler, windowLabel) {
  return listen(event, function (eventData) {
    handler(eventData);
    unlisten(event, eventData.id).catch(function () {});
  }, windowLabel);
}

function emit(event, windowLabel, payload) {
  return invokeModule('Event', { cmd: 'emit', event: event, windowLabel: windowLabel, payload: payload });
}

// ---- window ----
class LogicalSize {
  constructor(width, height) { this.type = 'Logical'; this.width = width; this.height = height; }
}
class PhysicalSize {
  constructor(width, height) { this.type = 'Physical'; this.width = width; this.height = height; }
  toLogical(scaleFactor) { return new LogicalSize(this.width / scaleFactor, this.height / scaleFactor); }
}
class LogicalPosition {
  constructor(x, y) { this.type = 'Logical'; this.x = x; this.y = y; }
}
class PhysicalPosition {
  constructor(x, y) { this.type = 'Physical'; this.x = x; this.y = y; }
  toLogical(scaleFactor) { return new LogicalPosition(this.x / scaleFactor, this.y / scaleFactor); }
}
const UserAttentionType = { Critical: 1, Informational: 2 };

function sizeArgument(size) {
  return size == null ? null : { type: size.type, data: { width: size.width, height: size.height } };
}
function positionArgument(position) {
  return position == null ? null : { type: position.type, data: { x: position.x, y: position.y } };
}
function toMonitor(monitor) {
  return monitor === null ? null : {
    name: monitor.name,
    scaleFactor: monitor.scaleFactor,
    position: new PhysicalPosition(monitor.position.x, monitor.position.y),
    size: new PhysicalSize(monitor.size.width, monitor.size.height)
  };
}

function manage(label, type, payload) {
  const data = { cmd: payload === undefined ? { type: type } : { type: type, payload: payload } };
  if (label !== undefined) data.label = label;
  return invokeModule('Window', { cmd: 'manage', data: data });
}

function deliverLocally(event, windowLabel, payload) {
  const deliver = window[__DELIVERY_NAME__];
  if (deliver) deliver({ event: event, windowLabel: windowLabel, payload: payload });
}

class WindowHandle {
  constructor(label) { this.label = label; this.listeners = Object.create(null); }
  listen(event, handler) { return listen(event, handler, this.label); }
  once(event, handler) { return once(event, handler, this.label); }
  emit(event, payload) { return emit(event, this.label, payload); }
  _manage(type, payload) { return manage(this.label, type, payload); }

  scaleFactor() { return this._manage('scaleFactor'); }
  innerPosition() { return this._manage('innerPosition').then(function (p) { return new PhysicalPosition(p.x, p.y); }); }
  outerPosition() { return this._manage('outerPosition').then(function (p) { return new PhysicalPosition(p.x, p.y); }); }
  innerSize() { return this._manage('innerSize').then(function (s) { return new PhysicalSize(s.width, s.height); }); }
  outerSize() { return this._manage('outerSize').then(function (s) { return new PhysicalSize(s.width, s.height); }); }
  isFullscreen() { return this._manage('isFullscreen'); }
  isMinimized() { return this._manage('isMinimized'); }
  isMaximized() { return this._manage('isMaximized'); }
  isFocused() { return this._manage('isFocused'); }
  isDecorated() { return this._manage('isDecorated'); }
  isResizable() { return this._manage('isResizable'); }
  isMaximizable() { return this._manage('isMaximizable'); }
  isMinimizable() { return this._manage('isMinimizable'); }
  isClosable() { return this._manage('isClosable'); }
  isVisible() { return this._manage('isVisible'); }
  title() { return this._manage('title'); }
  theme() { return this._manage('theme'); }
  center() { return this._manage('center'); }
  requestUserAttention(requestType) {
    const payload = requestType === UserAttentionType.Critical ? { type: 'Critical' }
      : requestType === UserAttentionType.Informational ? { type: 'Informational' } : null;
    return this._manage('requestUserAttention', payload);
  }
  setResizable(resizable) { return this._manage('setResizable', resizable); }
  setMaximizable(maximizable) { return this._manage('setMaximizable', maximizable); }
  setMinimizable(minimizable) { return this._manage('setMinimizable', minimizable); }
  setClosable(closable) { return this._manage('setClosable', closable); }
  setTitle(title) { return this._manage('setTitle', title); }
  maximize() { return this._manage('maximize'); }
  unmaximize() { return this._manage('unmaximize'); }
  toggleMaximize() { return this._manage('toggleMaximize'); }
  minimize() { return this._manage('minimize'); }
  unminimize() { return this._manage('unminimize'); }
  show() { return this._manage('show'); }
  hide() { return this._manage('hide'); }
  close() { return this._manage('close'); }
  setDecorations(decorations) { return this._manage('setDecorations', decorations); }
  setAlwaysOnTop(alwaysOnTop) { return this._manage('setAlwaysOnTop', alwaysOnTop); }
  setContentProtected(protect) { return this._manage('setContentProtected', protect); }
  setSize(size) { return this._manage('setSize', sizeArgument(size)); }
  setMinSize(size) { return this._manage('setMinSize', sizeArgument(size)); }
  setMaxSize(size) { return this._manage('setMaxSize', sizeArgument(size)); }
  setPosition(position) { return this._manage('setPosition', positionArgument(position)); }
  setFullscreen(fullscreen) { return this._manage('setFullscreen', fullscreen); }
  setFocus() { return this._manage('setFocus'); }
  setIcon(icon) { return this._manage('setIcon', { icon: typeof icon === 'string' ? icon : Array.from(icon) }); }
  setSkipTaskbar(skip) { return this._manage('setSkipTaskbar', skip); }
  setCursorGrab(grab) { return this._manage('setCursorGrab', grab); }
  setCursorVisible(visible) { return this._manage('setCursorVisible', visible); }
  setCursorIcon(icon) { return this._manage('setCursorIcon', icon); }
  setCursorPosition(position) { return this._manage('setCursorPosition', positionArgument(position)); }
  setIgnoreCursorEvents(ignore) { return this._manage('setIgnoreCursorEvents', ignore); }
  startDragging() { return this._manage('startDragging'); }
  print() { return this._manage('print'); }
  onResized(handler) { return this.listen('appshell://resize', handler); }
  onMoved(handler) { return this.listen('appshell://move', handler); }
  onCloseRequested(handler) { return this.listen('appshell://close-requested', handler); }
  onFocusChanged(handler) {
    const focused = this.listen('appshell://focus', function (event) { handler(Object.assign({}, event, { payload: true })); });
    const blurred = this.listen('appshell://blur', function (event) { handler(Object.assign({}, event, { payload: false })); });
    return Promise.all([focused, blurred]).then(function (stops) { return function () { stops.forEach(function (stop) { stop(); }); }; });
  }
  onScaleChanged(handler) { return this.listen('appshell://scale-change', handler); }
  onThemeChanged(handler) { return this.listen('appshell://theme-changed', handler); }
}

class WebviewWindow extends WindowHandle {
  constructor(label, options) {
    super(label);
    if (options === undefined) options = {};
    if (!options.skip) {
      const self = this;
      invokeModule('Window', { cmd: 'createWebview', data: { options: Object.assign({ label: label }, options) } })
        .then(function () { deliverLocally('appshell://created', self.label, null); })
        .catch(function (error) { deliverLocally('appshell://error', self.label, error); });
    }
  }
  static getByLabel(label) {
    return getAll().some(function (w) { return w.label === label; }) ? new WebviewWindow(label, { skip: true }) : null;
  }
}

function getCurrent() {
  return new WebviewWindow(window.__APPSHELL_METADATA__.__currentWindow.label, { skip: true });
}
function getAll() {
  return window.__APPSHELL_METADATA__.__windows.map(function (w) { return new WebviewWindow(w.label, { skip: true }); });
}

// ---- shell ----
class Child {
  constructor(pid) { this.pid = pid; }
  write(data) {
    return invokeModule('Shell', { cmd: 'stdinWrite', pid: this.pid, buffer: typeof data === 'string' ? data : Array.from(data) });
  }
  kill() { return invokeModule('Shell', { cmd: 'killChild', pid: this.pid }); }
}
class Command {
  constructor(program, args, options) {
    this.program = program;
    this.args = typeof args === 'string' ? [args] : (args || []);
    this.options = options || {};
  }
  static sidecar(program, args, options) {
    const command = new Command(program, args, options);
    command.options.sidecar = true;
    return command;
  }
  spawn() {
    return invokeModule('Shell', {
      cmd: 'execute', program: this.program, args: this.args, options: this.options,
      onEventFn: transformCallback(function () {})
    }).then(function (pid) { return new Child(pid); });
  }
  execute() {
    return invokeModule('Shell', {
      cmd: 'execute', program: this.program, args: this.args, options: this.options,
      onEventFn: transformCallback(function () {})
    });
  }
}

// ---- modules this program leaves out: every call is refused by the shell ----
function refused(module, commands) {
  const namespace = {};
  commands.forEach(function (cmd) {
    namespace[cmd] = function (args) { return invokeModule(module, Object.assign({ cmd: cmd }, args || {})); };
  });
  return namespace;
}

function updaterEvent(name) {
  return new Promise(function () {
    listen('appshell://update-status', function () {}).catch(function () {});
    emit(name).catch(function () {});
  });
}

window.__APPSHELL__ = {
  invoke: invoke,
  transformCallback: transformCallback,
  convertFileSrc: convertFileSrc,
  appshell: { invoke: invoke, transformCallback: transformCallback, convertFileSrc: convertFileSrc },
  app: {
    getVersion: function () { return invokeModule('App', { cmd: 'getAppVersion' }); },
    getName: function () { return invokeModule('App', { cmd: 'getAppName' }); },
    getAppShellVersion: function () { return invokeModule('App', { cmd: 'getAppShellVersion' }); },
    show: function () { return invokeModule('App', { cmd: 'show' }); },
    hide: function () { return invokeModule('App', { cmd: 'hide' }); }
  },
  os: {
    platform: function () { return invokeModule('Os', { cmd: 'platform' }); },
    version: function () { return invokeModule('Os', { cmd: 'version' }); },
    type: function () { return invokeModule('Os', { cmd: 'osType' }); },
    arch: function () { return invokeModule('Os', { cmd: 'arch' }); },
    tempdir: function () { return invokeModule('Os', { cmd: 'tempdir' }); },
    locale: function () { return invokeModule('Os', { cmd: 'locale' }); }
  },
  shell: {
    open: function (path, openWith) { return invokeModule('Shell', { cmd: 'open', path: path, with: openWith }); },
    Command: Command,
    Child: Child
  },
  event: {
    listen: function (event, handler) { return listen(event, handler, null); },
    once: function (event, handler) { return once(event, handler, null); },
    emit: function (event, payload) { return emit(event, null, payload); }
  },
  notification: {
    isPermissionGranted: function () {
      if (window.Notification.permission !== 'default') {
        return Promise.resolve(window.Notification.permission === 'granted');
      }
      return invokeModule('Notification', { cmd: 'isNotificationPermissionGranted' });
    },
    requestPermission: function () { return window.Notification.requestPermission(); },
    sendNotification: function (options) {
      if (typeof options === 'string') {
        new window.Notification(options);
      } else {
        new window.Notification(options.title, options);
      }
    }
  },
  window: {
    WebviewWindow: WebviewWindow,
    WindowHandle: WindowHandle,
    LogicalSize: LogicalSize,
    PhysicalSize: PhysicalSize,
    LogicalPosition: LogicalPosition,
    PhysicalPosition: PhysicalPosition,
    UserAttentionType: UserAttentionType,
    getCurrent: getCurrent,
    getAll: getAll,
    get appWindow() { return getCurrent(); },
    currentMonitor: function () { return manage(undefined, 'currentMonitor').then(toMonitor); },
    primaryMonitor: function () { return manage(undefined, 'primaryMonitor').then(toMonitor); },
    availableMonitors: function () {
      return manage(undefined, 'availableMonitors').then(function (list) { return list.map(toMonitor); });
    }
  },
  cli: refused('Cli', ['cliMatches']),
  clipboard: refused('Clipboard', ['writeText', 'readText']),
  dialog: refused('Dialog', ['openDialog', 'saveDialog', 'messageDialog', 'askDialog', 'confirmDialog']),
  fs: refused('Fs', ['readTextFile', 'readFile', 'writeFile', 'readDir', 'copyFile', 'createDir', 'removeDir',
                     'removeFile', 'renameFile', 'exists']),
  globalShortcut: refused('GlobalShortcut', ['register', 'registerAll', 'unregister', 'unregisterAll', 'isRegistered']),
  http: refused('Http', ['createClient', 'dropClient', 'httpRequest']),
  path: refused('Path', ['resolvePath', 'resolve', 'normalize', 'join', 'dirname', 'extname', 'basename', 'isAbsolute']),
  process: refused('Process', ['exit', 'relaunch']),
  updater: {
    checkUpdate: function () { return updaterEvent('appshell://update'); },
    installUpdate: function () { return updaterEvent('appshell://update-install'); },
    onUpdaterEvent: function (handler) { return listen('appshell://update-status', handler, null); }
  }
};
