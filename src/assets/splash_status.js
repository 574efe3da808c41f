// Shows the shell's one status line under the splash page's spinner, or removes it when the text is
// null. The line is the shell's own: the stored page stays as it is.
(function (text) {
  var id = 'velmora-shell-status';
  var line = document.getElementById(id);
  if (text === null) {
    if (line) line.remove();
    return;
  }
  if (!line) {
    line = document.createElement('div');
    line.id = id;
    line.style.cssText = 'margin-top:14px;font-size:13px;line-height:1.4;color:#888;';
    var spinner = document.querySelector('.icon');
    var parent = spinner ? spinner.parentNode : document.body;
    parent.insertBefore(line, spinner ? spinner.nextSibling : null);
  }
  line.textContent = text;
})(__STATUS_TEXT__);
