Object.defineProperty(window, '__APPSHELL_METADATA__', { value: __METADATA__ });
