-- Run by tests/editors/nvim.sh in a headless Neovim: opens a file with a
-- mistake, waits for the server's diagnostic at its line, and asks for a
-- hover on a builtin. Faults go to the file $QUARVEL_NVIM_RESULT.
local faults = {}
local function fault(text)
  table.insert(faults, text)
end

vim.g.quarvel_lsp_cmd = { os.getenv("QUARVEL_BINARY"), "--lsp" }
vim.cmd("filetype plugin on")
vim.cmd("edit " .. os.getenv("QUARVEL_NVIM_FILE"))
local buffer = vim.api.nvim_get_current_buf()
if vim.bo.filetype ~= "quarvel" then
  fault("filetype is " .. vim.bo.filetype)
end

local arrived = vim.wait(10000, function()
  return #vim.diagnostic.get(buffer) > 0
end, 50)
if not arrived then
  fault("no diagnostic arrived")
else
  local d = vim.diagnostic.get(buffer)[1]
  -- Line 4 of the file (0 here): the call of summ.
  if d.lnum ~= 3 or not d.message:find("did you mean sum%?") then
    fault("diagnostic at line " .. d.lnum .. ": " .. d.message)
  end
end

local params = {
  textDocument = vim.lsp.util.make_text_document_params(buffer),
  position = { line = 2, character = 28 },
}
local answers = vim.lsp.buf_request_sync(buffer, "textDocument/hover", params,
                                         10000)
local shown = ""
for _, answer in pairs(answers or {}) do
  if answer.result and answer.result.contents then
    shown = shown .. (answer.result.contents.value or "")
  end
end
if not shown:find("(iplus A B Sum)", 1, true) then
  fault("hover on iplus shows: " .. shown)
end

local result = io.open(os.getenv("QUARVEL_NVIM_RESULT"), "w")
result:write(table.concat(faults, "\n"))
result:close()
vim.lsp.stop_client(vim.lsp.get_active_clients())
vim.cmd("qall!")
