<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>ui_statview::KeyStore</name>
    <message>
        <source>系统钥匙串</source>
        <translation>the system&apos;s keychain</translation>
    </message>
    <message>
        <source>Windows 凭据管理器</source>
        <translation>the Windows Credential Manager</translation>
    </message>
</context>
<context>
    <name>ui_statview::PeerDetails</name>
    <message>
        <source>%1…（另有 %2 个字符）</source>
        <translation>%1… (%2 more characters)</translation>
    </message>
    <message>
        <source>设备详情：%1</source>
        <translation>Device details: %1</translation>
    </message>
    <message>
        <source>成员</source>
        <translation>Member</translation>
    </message>
    <message>
        <source>值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>其余成员随下一次刷新到来。</source>
        <translation>The other members come with the next refresh.</translation>
    </message>
    <message>
        <source>全部复制</source>
        <translation>Copy all</translation>
    </message>
    <message>
        <source>更新于 %1</source>
        <translation>Updated at %1</translation>
    </message>
    <message>
        <source>该设备已不在边缘节点的列表中；显示的是最后所知的内容。</source>
        <translation>This device is no longer in the edge&apos;s list; shown is what was last known.</translation>
    </message>
</context>
<context>
    <name>ui_statview::PeerHeader</name>
    <message>
        <source>调整列宽以适应内容</source>
        <translation>Fit columns to their content</translation>
    </message>
</context>
<context>
    <name>ui_statview::PeerProxy</name>
    <message numerus="yes">
        <source>%n 天前</source>
        <translation>
            <numerusform>%n day ago</numerusform>
            <numerusform>%n days ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 天后</source>
        <translation>
            <numerusform>in %n day</numerusform>
            <numerusform>in %n days</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 小时前</source>
        <translation>
            <numerusform>%n hour ago</numerusform>
            <numerusform>%n hours ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 小时后</source>
        <translation>
            <numerusform>in %n hour</numerusform>
            <numerusform>in %n hours</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 分钟前</source>
        <translation>
            <numerusform>%n minute ago</numerusform>
            <numerusform>%n minutes ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 分钟后</source>
        <translation>
            <numerusform>in %n minute</numerusform>
            <numerusform>in %n minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 秒前</source>
        <translation>
            <numerusform>%n second ago</numerusform>
            <numerusform>%n seconds ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 秒后</source>
        <translation>
            <numerusform>in %n second</numerusform>
            <numerusform>in %n seconds</numerusform>
        </translation>
    </message>
    <message>
        <source>在线</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>离线（没有最近活动时间）</source>
        <translation>Offline (no last-seen time)</translation>
    </message>
    <message>
        <source>离线：最近活动在 %1</source>
        <translation>Offline: last seen %1</translation>
    </message>
    <message>
        <source>%1，在线</source>
        <translation>%1, online</translation>
    </message>
    <message>
        <source>%1，离线，没有最近活动时间</source>
        <translation>%1, offline, never seen</translation>
    </message>
    <message>
        <source>%1，离线，%2</source>
        <translation>%1, offline, %2</translation>
    </message>
</context>
<context>
    <name>ui_statview::PeerTableModel</name>
    <message>
        <source>设备名称</source>
        <translation>Device name</translation>
    </message>
    <message>
        <source>通讯模式</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>tolvex mac地址</source>
        <translation>tolvex MAC address</translation>
    </message>
    <message>
        <source>tolvex 内网ip</source>
        <translation>tolvex IP address</translation>
    </message>
    <message>
        <source>本机对外通信ip:port</source>
        <translation>Public IP:port</translation>
    </message>
    <message>
        <source>最近活动时间</source>
        <translation>Last seen</translation>
    </message>
</context>
<context>
    <name>ui_statview::SettingsDialog</name>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>本机边缘节点的管理端口（默认 5644）</source>
        <translation>The local edge&apos;s management port (default 5644)</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source> 秒</source>
        <translation> s</translation>
    </message>
    <message>
        <source>最近活动时间在这段时间之内的客户端算作在线</source>
        <translation>Clients last seen within this time count as online</translation>
    </message>
    <message>
        <source>端口(&amp;P)：</source>
        <translation>&amp;Port:</translation>
    </message>
    <message>
        <source>管理密码(&amp;K)：</source>
        <translation>Management &amp;password:</translation>
    </message>
    <message>
        <source>在线阈值(&amp;O)：</source>
        <translation>&amp;Online threshold:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>管理密码不能含有空格或控制字符</source>
        <translation>The management password cannot hold blanks or control characters</translation>
    </message>
    <message>
        <source>管理密码保存在%1中。</source>
        <translation>The management password is kept in %1.</translation>
    </message>
    <message>
        <source>%1不可用：管理密码只在本次运行中有效，不会保存。</source>
        <translation>The password cannot be kept in %1: it lasts for this run only and is not saved.</translation>
    </message>
    <message>
        <source>正在连接%1…</source>
        <translation>Connecting to %1…</translation>
    </message>
    <message>
        <source>设置已在本次运行中生效，但未能保存，下次启动时不会保留。按“确定”重试。
%1</source>
        <translation>The settings apply to this run but could not be saved, so the next start will not have them. Press OK to try again.
%1</translation>
    </message>
</context>
<context>
    <name>ui_statview::StatusLine</name>
    <message>
        <source>边缘节点报错：%1</source>
        <translation>the edge reported an error: %1</translation>
    </message>
    <message>
        <source>管理密码被拒绝（设置 → 管理密码）</source>
        <translation>management password refused (Settings → Management password)</translation>
    </message>
    <message>
        <source>需要管理密码（设置 → 管理密码）</source>
        <translation>management password needed (Settings → Management password)</translation>
    </message>
    <message>
        <source>应答格式错误</source>
        <translation>malformed answer</translation>
    </message>
    <message>
        <source>边缘节点未运行或端口不对（设置 → 端口）</source>
        <translation>the edge is not running, or the port is wrong (Settings → Port)</translation>
    </message>
    <message>
        <source>网络出错</source>
        <translation>network error</translation>
    </message>
    <message>
        <source>边缘节点无应答</source>
        <translation>the edge does not answer</translation>
    </message>
    <message>
        <source>边缘节点应答超时未完</source>
        <translation>the edge&apos;s answer did not finish in time</translation>
    </message>
    <message>
        <source>数据报被系统丢弃 (rmem_max)</source>
        <translation>datagrams dropped by the system (rmem_max)</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>刷新出错</source>
        <translation>refresh failed</translation>
    </message>
    <message>
        <source>复制状态</source>
        <translation>Copy status</translation>
    </message>
    <message>
        <source>复制错误信息</source>
        <translation>Copy error message</translation>
    </message>
    <message>
        <source>正在等待 %1 上的边缘节点应答…</source>
        <translation>Waiting for the edge at %1 to answer…</translation>
    </message>
    <message>
        <source>（已 %1 秒）</source>
        <translation> (%1 s so far)</translation>
    </message>
    <message>
        <source>未能从 %1 取得列表（自 %2 起）：%3</source>
        <translation>Could not get the list from %1 (since %2): %3</translation>
    </message>
    <message>
        <source>%1，更新于 %2</source>
        <translation>%1, updated at %2</translation>
    </message>
    <message>
        <source>；刷新失败：%1</source>
        <translation>; refresh failed: %1</translation>
    </message>
    <message>
        <source>；正在等待应答（已 %1 秒）</source>
        <translation>; waiting for an answer (%1 s so far)</translation>
    </message>
    <message>
        <source>；正在搜索…</source>
        <translation>; searching…</translation>
    </message>
    <message>
        <source>；搜索式无效：%1</source>
        <translation>; invalid search pattern: %1</translation>
    </message>
    <message>
        <source>；搜索超过 1 秒，已放弃，显示全部行</source>
        <translation>; the search took over 1 second and was given up; showing all rows</translation>
    </message>
    <message>
        <source>边缘节点：%1</source>
        <translation>Edge: %1</translation>
    </message>
    <message numerus="yes">
        <source>共 %n 个客户端</source>
        <translation>
            <numerusform>%n client</numerusform>
            <numerusform>%n clients</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>显示 %1 / %n 个客户端</source>
        <translation>
            <numerusform>showing %1 of %n client</numerusform>
            <numerusform>showing %1 of %n clients</numerusform>
        </translation>
    </message>
    <message>
        <source>，%1 个在线</source>
        <translation>, %1 online</translation>
    </message>
    <message>
        <source>，+%1 −%2</source>
        <translation>, +%1 −%2</translation>
    </message>
    <message>
        <source>，截至 %1，%2 个在线</source>
        <translation>, %2 online as of %1</translation>
    </message>
    <message>
        <source>末尾不完整</source>
        <translation>incomplete at the end</translation>
    </message>
    <message>
        <source>第 %1 个字符处有误</source>
        <translation>error at character %1</translation>
    </message>
    <message>
        <source>状态：%1</source>
        <translation>Status: %1</translation>
    </message>
</context>
<context>
    <name>ui_statview::SupernodeLine</name>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>版本</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>mac地址</source>
        <translation>MAC address</translation>
    </message>
    <message>
        <source>已运行</source>
        <translation>Up for</translation>
    </message>
    <message>
        <source>最近活动</source>
        <translation>Last seen</translation>
    </message>
    <message>
        <source>当前</source>
        <translation>current</translation>
    </message>
    <message numerus="yes">
        <source>%n 天</source>
        <translation>
            <numerusform>%n day</numerusform>
            <numerusform>%n days</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 小时</source>
        <translation>
            <numerusform>%n hour</numerusform>
            <numerusform>%n hours</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 分钟</source>
        <translation>
            <numerusform>%n minute</numerusform>
            <numerusform>%n minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 秒</source>
        <translation>
            <numerusform>%n second</numerusform>
            <numerusform>%n seconds</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 %2</source>
        <comment>a duration&apos;s two largest units</comment>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>超级节点：正在读取…</source>
        <translation>Supernode: reading…</translation>
    </message>
    <message>
        <source>超级节点：没有超级节点应答（边缘节点未知任何超级节点）</source>
        <translation>Supernode: no supernode answers (the edge knows none)</translation>
    </message>
    <message>
        <source>超级节点：%1（版本 %2，已运行 %3）</source>
        <translation>Supernode: %1 (version %2, up for %3)</translation>
    </message>
    <message>
        <source>超级节点：未能读取：%1</source>
        <translation>Supernode: could not be read: %1</translation>
    </message>
    <message numerus="yes">
        <source>另有 %1 个（右键单击此行可查看全部）</source>
        <translation>
            <numerusform>%1 more (right-click the line to see them all)</numerusform>
            <numerusform>%1 more (right-click the line to see them all)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>超级节点：没有超级节点应答（已知 %1 个）</source>
        <translation>
            <numerusform>Supernode: no supernode answers (%1 known)</numerusform>
            <numerusform>Supernode: no supernode answers (%1 known)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>，另有 %1 个备用</source>
        <translation>
            <numerusform>, %1 more as a spare</numerusform>
            <numerusform>, %1 more as spares</numerusform>
        </translation>
    </message>
    <message>
        <source>全部超级节点</source>
        <translation>All supernodes</translation>
    </message>
    <message numerus="yes">
        <source>全部超级节点（%1 个）…</source>
        <translation>
            <numerusform>All supernodes (%1)…</numerusform>
            <numerusform>All supernodes (%1)…</numerusform>
        </translation>
    </message>
    <message>
        <source>复制此行</source>
        <translation>Copy this line</translation>
    </message>
</context>
<context>
    <name>ui_statview::TableCopy</name>
    <message>
        <source>复制行</source>
        <translation>Copy rows</translation>
    </message>
    <message>
        <source>复制单元格</source>
        <translation>Copy cell</translation>
    </message>
</context>
<context>
    <name>ui_statview::Window</name>
    <message>
        <source>tolvex网络客户端列表(不包括本机)</source>
        <translation>Tolvex network clients (this computer not included)</translation>
    </message>
    <message>
        <source>&amp;搜索:</source>
        <translation>&amp;Search:</translation>
    </message>
    <message>
        <source>Tolvexa Device Monitor</source>
        <translation>Tolvexa Device Monitor</translation>
    </message>
    <message>
        <source>设置…</source>
        <translation>Settings…</translation>
    </message>
    <message>
        <source>端口、管理密码和在线阈值 (Ctrl+,)</source>
        <translation>Port, management password and online threshold (Ctrl+,)</translation>
    </message>
    <message>
        <source>客户端列表</source>
        <translation>Client list</translation>
    </message>
    <message>
        <source>本机边缘节点的客户端，每 2 秒刷新；名称一栏说明是否在线</source>
        <translation>The clients of this computer&apos;s edge, refreshed every 2 seconds; the name column tells whether each is online</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>按正则表达式筛选客户端列表，不区分大小写</source>
        <translation>Filters the client list by a regular expression, case ignored</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>正在使用的超级节点；右键单击可查看全部</source>
        <translation>The supernode in use; right-click to see them all</translation>
    </message>
    <message>
        <source>列表的客户端数、在线数和更新时间，或刷新失败的原因</source>
        <translation>How many clients the list shows, how many are online and when it was updated, or why a refresh failed</translation>
    </message>
</context>
</TS>
